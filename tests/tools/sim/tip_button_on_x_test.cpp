// The pen's light as its button on a real X server (Xvfb): zorvanepen-sim runs tip_click.json
// with the XTest pointer while `xinput test-xi2 --root` watches the server's core pointer. The
// server must see each press and release the run's recorder wrote into its report, in the same
// order, with the same button, at the same place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <optional>

#include <nlohmann/json.hpp>

#include "tests/tools/sim/tool_files.h"
#include "tests/support/child_process.h"
#include "tests/support/x_servers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zp::test::Env;
using zp::test::ReadText;

constexpr auto kLongestRun = std::chrono::minutes(6);

struct ButtonSeen {
    int button = 0;  // X button number: 1 left, 3 right
    bool down = false;
    double x = 0.0, y = 0.0;
};

std::string Describe(const ButtonSeen& b) {
    std::ostringstream out;
    out << "button " << b.button << (b.down ? " down" : " up") << " at " << b.x << "," << b.y;
    return out.str();
}

// The core pointer's (device 2) ButtonPress and ButtonRelease events of test-xi2's output.
std::vector<ButtonSeen> ParseXinput(const std::string& text) {
    std::vector<ButtonSeen> out;
    std::istringstream lines(text);
    std::string line;
    std::optional<ButtonSeen> current;
    bool corePointer = false;
    auto finish = [&] {
        if (current && corePointer) out.push_back(*current);
        current.reset();
    };
    while (std::getline(lines, line)) {
        if (line.rfind("EVENT type", 0) == 0) {
            finish();
            corePointer = false;
            if (line.find("(ButtonPress)") != std::string::npos) current = ButtonSeen{0, true};
            if (line.find("(ButtonRelease)") != std::string::npos) current = ButtonSeen{0, false};
            continue;
        }
        if (!current) continue;
        if (line.find("device: 2 (") != std::string::npos) corePointer = true;
        if (const auto at = line.find("detail: "); at != std::string::npos) current->button = std::atoi(line.c_str() + at + 8);
        if (const auto at = line.find("root: "); at != std::string::npos) {
            std::sscanf(line.c_str() + at + 6, "%lf/%lf", &current->x, &current->y);
        }
    }
    finish();
    return out;
}

// Starts a program from PATH with its output into a file; its process id, or -1.
pid_t SpawnInto(std::vector<std::string> args, const fs::path& output) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - started > kLongestRun) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end; it was stopped";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TipButtonOnX, TheServerSeesEachPressAndReleaseWhereTheRecorderSays) {
    const fs::path tool = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
    const fs::path source = Env("ZP_SOURCE_DIR");
    if (!fs::exists(tool)) GTEST_SKIP() << "no zorvanepen-sim in " << tool.parent_path();
    for (const char* program : {"Xvfb", "xinput", "stdbuf"}) {
        if (!zp::test::OnPath(program)) GTEST_SKIP() << program << " is not installed";
    }
    const fs::path out = fs::current_path() / "output" / "TipButtonOnX";
    fs::remove_all(out);
    fs::create_directories(out);
    zp::test::XvfbServer server("1024x768x24");
    if (!server.Ready()) GTEST_SKIP() << "Xvfb did not start";
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");

    nlohmann::json scenario = nlohmann::json::parse(ReadText(source / "sim/scenarios/tip_click.json"));
    // Paced by the wall clock but never dropping frames: a loaded machine slows the run down.
    scenario["timing"]["real_time"] = false;
    const fs::path scenarioFile = out / "tip_click.json";
    std::ofstream(scenarioFile) << scenario.dump(2);

    // Line-buffered, so nothing is lost when it is stopped.
    const pid_t watcher = SpawnInto({"stdbuf", "-oL", "xinput", "test-xi2", "--root"}, out / "xinput.txt");
    ASSERT_GT(watcher, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const fs::path report = out / "report.json";
    const pid_t run = SpawnInto({tool.string(), scenarioFile.string(), "--pointer", "xtest", "--report", report.string()},
                                out / "run.txt");
    ASSERT_GT(run, 0);
    const int code = WaitFor(run);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(watcher, SIGTERM);
    ::waitpid(watcher, nullptr, 0);
    EXPECT_EQ(code, 0) << ReadText(out / "run.txt");

    const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(json.is_object()) << ReadText(out / "run.txt");
    std::vector<ButtonSeen> recorded;
    for (const nlohmann::json& e : json["strokes"]["buttons"]) {
        recorded.push_back({e["button"] == "left" ? 1 : 3, e["down"].get<bool>(), e["at"][0].get<double>(),
                            e["at"][1].get<double>()});
    }
    // Five strokes, two clicks and a right click.
    EXPECT_EQ(recorded.size(), 16u);

    const std::vector<ButtonSeen> seen = ParseXinput(ReadText(out / "xinput.txt"));
    ASSERT_EQ(seen.size(), recorded.size()) << "see " << (out / "xinput.txt");
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i) + ": recorded " + Describe(recorded[i]) + ", X saw " +
                     Describe(seen[i]));
        EXPECT_EQ(seen[i].button, recorded[i].button);
        EXPECT_EQ(seen[i].down, recorded[i].down);
        // The server has whole pixels: the nearest one to the recorded point.
        EXPECT_LE(std::abs(seen[i].x - recorded[i].x), 1.0);
        EXPECT_LE(std::abs(seen[i].y - recorded[i].y), 1.0);
    }
}

}  // namespace
