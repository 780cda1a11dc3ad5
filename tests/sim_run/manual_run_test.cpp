// The full run with a user who aligns by hand: the executable on the shipped manual scenario
// (without real time, so a loaded machine slows the run down instead of dropping frames). The
// program must take all nine dots, build a model from them, find its gain and track the pen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ManualRun, NineDotsTouchedByHandGiveATrackingModel) {
    const fs::path tool = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
    if (!fs::exists(tool)) GTEST_SKIP() << "no zorvanepen-sim in " << tool.parent_path();
    const fs::path out = fs::current_path() / "output" / "ManualRun.NineDotsTouchedByHandGiveATrackingModel";
    fs::remove_all(out);
    fs::create_directories(out);

    nlohmann::json scenario =
        nlohmann::json::parse(ReadText(fs::path(Env("ZP_SOURCE_DIR")) / "sim/scenarios/manual.json"));
    ASSERT_EQ(scenario["user"]["manual_alignment"], true);
    scenario["timing"]["real_time"] = false;
    const fs::path file = out / "manual_fast.json";
    std::ofstream(file) << scenario.dump(2);
    const fs::path report = out / "report.json";
    const std::string cmd = "'" + tool.string() + "' '" + file.string() + "' --report '" + report.string() +
                            "' >'" + (out / "out.txt").string() + "' 2>'" + (out / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    const std::string output = ReadText(out / "out.txt") + ReadText(out / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    // Every dot was taken (message 20301) and none was given up or refused.
    EXPECT_NE(output.find("message 20301"), std::string::npos) << output;
    EXPECT_NE(output.find("pressed on 9 dot(s)"), std::string::npos) << output;
    const nlohmann::json json = nlohmann::json::parse(ReadText(report));
    EXPECT_EQ(json["passed"], true) << json.dump(2);
    EXPECT_EQ(json["final_mode"], 8);
    EXPECT_GE(json["alignment"]["grade"].get<int>(), 3);
    EXPECT_GT(json["pointer"]["measured"].get<int>(), 100);  // the pointer error holds to the scenario's bar
}

}  // namespace
