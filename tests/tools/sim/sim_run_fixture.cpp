/*
 * Runs the zorvanepen-sim tool as a child process for tests built on SimRun. Prepare must come
 * first: it sets tool_, source_ and out_, and every other member reads them. Scenarios are read
 * from the source tree with real-time pacing turned off, changed by the test, and written into
 * out_. Run starts the tool with its stdout and stderr sent to files in out_, polls until it ends
 * or hits the time limit, then loads both files into stdout_ and stderr_. Shot finds a screenshot
 * by name and XdotoolPointer reads the X pointer position; both work apart from the fixture.
 */
#include "tests/tools/sim/sim_run_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "tests/tools/sim/tool_files.h"

// Passed to posix_spawn so the child inherits this process's environment, including anything
// UseDisplay changed.
extern char** environ;

namespace zp::test {

namespace fs = std::filesystem;

namespace {
constexpr auto kLongestRun = std::chrono::minutes(6);  // a hung run is ended, not waited for
}  // namespace

fs::path Shot(const fs::path& folder, const std::string& name) {
    // A std::set keeps the paths sorted, so the first match is the smallest name: "02-menu.png"
    // comes before "10-menu.png".
    std::set<fs::path> files;
    std::error_code error;
    // With the error_code overload, a missing or unreadable folder gives no entries and so an
    // empty result instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) files.insert(entry.path());
    for (const fs::path& file : files) {
        const std::string n = file.filename().string();
        const auto dash = n.find('-');
        // Everything after the first dash is compared, so "03-a-b.png" matches the name "a-b" and
        // not "b".
        if (dash != std::string::npos && n.substr(dash + 1) == name + ".png") return file;
    }
    return {};
}

std::optional<cv::Point> XdotoolPointer() {
    FILE* pipe = ::popen("xdotool getmouselocation --shell 2>/dev/null", "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
    int x = 0, y = 0;
    const auto xAt = text.find("X=");
    const auto yAt = text.find("Y=");
    // When xdotool is absent or prints nothing, the text is empty and this returns none.
    if (xAt == std::string::npos || yAt == std::string::npos) return std::nullopt;
    if (std::sscanf(text.c_str() + xAt, "X=%d", &x) != 1 || std::sscanf(text.c_str() + yAt, "Y=%d", &y) != 1) {
        return std::nullopt;
    }
    return cv::Point(x, y);
}

void SimRun::Prepare() {
    tool_ = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
    source_ = Env("ZP_SOURCE_DIR");
    // GTEST_SKIP returns only from Prepare, so the calling test must check whether it was skipped.
    if (!fs::exists(tool_)) GTEST_SKIP() << "no zorvanepen-sim in " << tool_.parent_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For the suite "Sim" and the test "Draws", this is output/Sim.Draws under the current folder.
    out_ = fs::current_path() / "output" / (std::string(info->test_suite_name()) + "." + info->name());
    // Cleared first, so files from an earlier run of the same test never mix with this one.
    fs::remove_all(out_);
    fs::create_directories(out_);
}

// These change this process's environment, which Run passes on to the tool.
void SimRun::UseDisplay(const std::string& display) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

nlohmann::json SimRun::ShippedScenario(const std::string& name) const {
    nlohmann::json scenario = nlohmann::json::parse(ReadText(source_ / "sim/scenarios" / name));
    scenario["timing"]["real_time"] = false;
    return scenario;
}

fs::path SimRun::Scenario(const std::string& name, const std::function<void(nlohmann::json&)>& change) const {
    nlohmann::json scenario = ShippedScenario(name);
    // An empty function leaves the shipped scenario unchanged.
    if (change) change(scenario);
    return Write(name, scenario);
}

fs::path SimRun::Write(const std::string& name, const nlohmann::json& scenario) const {
    const fs::path file = out_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(file) << scenario.dump(2);
    return file;
}

// The arguments are taken by value because argv needs non-const char pointers into strings that
// stay alive through posix_spawn.
int SimRun::Run(std::vector<std::string> args, const std::function<void()>& meanwhile) {
    std::string program = tool_.string();
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = (out_ / "out.txt").string();
    const std::string err = (out_ / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are truncated on every Run, so a second Run replaces the first one's output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // When the spawn fails, stdout_ and stderr_ keep whatever an earlier Run left in them.
    if (spawned != 0) return -1;
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so meanwhile runs on this thread
    // between 200 ms sleeps.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // After six minutes the child is killed and reaped. Its status then shows a signal, so the
        // function returns -1.
        if (std::chrono::steady_clock::now() - started > kLongestRun) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end; it was stopped";
            break;
        }
        if (meanwhile) meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stdout_ = ReadText(out);
    stderr_ = ReadText(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zp::test
