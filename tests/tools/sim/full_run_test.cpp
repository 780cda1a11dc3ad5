// The simulator's full run as a user starts it: the executable on shipped scenarios
// (without real time, so a loaded machine slows the run down instead of dropping frames), and
// its answers to bad scenarios.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/tools/sim/tool_files.h"

namespace {

namespace fs = std::filesystem;

using zp::test::Env;
using zp::test::ReadText;

class FullRun : public ::testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
        source_ = Env("ZP_SOURCE_DIR");
        if (!fs::exists(tool_)) GTEST_SKIP() << "no zorvanepen-sim in " << tool_.parent_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        out_ = fs::current_path() / "output" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(out_);
        fs::create_directories(out_);
    }

    int Run(const std::string& args) {
        const std::string cmd = "'" + tool_.string() + "' " + args + " >'" + (out_ / "out.txt").string() +
                                "' 2>'" + (out_ / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        stdout_ = ReadText(out_ / "out.txt");
        stderr_ = ReadText(out_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path WriteScenario(const std::string& name, const nlohmann::json& scenario) {
        const fs::path file = out_ / name;
        std::ofstream(file) << scenario.dump(2);
        return file;
    }

    nlohmann::json DefaultScenario() { return ShippedScenario("default"); }

    nlohmann::json ShippedScenario(const std::string& name) {
        return nlohmann::json::parse(ReadText(fs::path(source_) / "sim/scenarios" / (name + ".json")));
    }

    // A shipped scenario without real time (a loaded machine slows it down instead of dropping
    // frames); its JSON report, with the exit code in "exit".
    nlohmann::json RunShipped(const std::string& name) {
        nlohmann::json scenario = ShippedScenario(name);
        scenario["timing"]["real_time"] = false;
        const fs::path file = WriteScenario(name + ".json", scenario);
        const fs::path report = out_ / "report.json";
        const int code = Run("'" + file.string() + "' --report '" + report.string() + "'");
        nlohmann::json json = fs::exists(report) ? nlohmann::json::parse(ReadText(report)) : nlohmann::json::object();
        json["exit"] = code;
        return json;
    }

    fs::path tool_;
    std::string source_;
    fs::path out_;
    std::string stdout_, stderr_;
};

// Manual alignment by a simulated hand: it touches each of the nine dots, then tracking follows
// and the pointer holds to the scenario's bar.
TEST_F(FullRun, NineDotsTouchedByHandGiveATrackingModel) {
    ASSERT_EQ(ShippedScenario("manual")["user"]["manual_alignment"], true);
    const nlohmann::json json = RunShipped("manual");
    const std::string output = stdout_ + stderr_;
    EXPECT_EQ(json["exit"], 0) << output;
    // Every dot was taken (message 20301) and none was given up or refused.
    EXPECT_NE(output.find("message 20301"), std::string::npos) << output;
    EXPECT_NE(output.find("pressed on 9 dot(s)"), std::string::npos) << output;
    EXPECT_EQ(json["passed"], true) << json.dump(2);
    EXPECT_EQ(json["final_mode"], 8);
    EXPECT_GE(json["alignment"]["grade"].get<int>(), 3);
    EXPECT_GT(json["pointer"]["measured"].get<int>(), 100);
}

TEST_F(FullRun, DefaultScenarioMeetsItsExpectations) {
    nlohmann::json scenario = DefaultScenario();
    scenario["timing"]["real_time"] = false;
    const fs::path file = WriteScenario("default_fast.json", scenario);
    const fs::path report = out_ / "report.json";
    const fs::path plot = out_ / "plot.png";
    const int code = Run("'" + file.string() + "' --report '" + report.string() + "' --plot '" +
                         plot.string() + "'");
    EXPECT_EQ(code, 0) << stdout_ << stderr_;

    // The last four lines, for scripts.
    const std::regex tail(R"(\ngrade ([0-4])\npointer_error_px mean ([0-9.]+) p95 ([0-9.]+) max ([0-9.]+)\n)"
                          R"(frames delivered (\d+) handled (\d+) dropped (\d+)\n)"
                          R"(track_us median ([0-9.]+) p99 ([0-9.]+)\n$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stdout_, m, tail)) << stdout_;
    EXPECT_GE(std::stoi(m[1]), 3);                 // grade_min of the scenario
    EXPECT_LE(std::stod(m[2]), 3.0);               // mean_error_max
    EXPECT_GT(std::stoull(m[5]), 0U);
    EXPECT_LE(std::stoull(m[6]), std::stoull(m[5]));
    EXPECT_GT(std::stod(m[8]), 0.0);               // tracked frames were timed

    const nlohmann::json json = nlohmann::json::parse(ReadText(report));
    EXPECT_EQ(json["passed"], true);
    EXPECT_EQ(json["final_mode"], 8);
    EXPECT_GT(json["pointer"]["measured"].get<int>(), 0);
    const cv::Mat picture = cv::imread(plot.string());
    EXPECT_FALSE(picture.empty());
    EXPECT_GT(picture.cols, picture.rows);  // a 4:3 desktop
}

// A table projector tilted up without keystone correction: the picture is a trapezoid, the
// alignment takes the plane mapping, and the pointer holds to the default scenario's bar.
TEST_F(FullRun, TiltedProjectorIsFollowedByThePlaneMapping) {
    const nlohmann::json json = RunShipped("projector_table");
    EXPECT_EQ(json["exit"], 0) << stdout_ << stderr_;
    EXPECT_EQ(json["passed"], true) << json.dump(2);
    EXPECT_EQ(json["alignment"]["model"], "plane");
    EXPECT_EQ(json["alignment"]["grade"], 4);
    EXPECT_GT(json["pointer"]["measured"].get<int>(), 100);
}

// The second day of the tilted projector: the program is started again on the files the first
// run stored and sent straight to tracking with the hot key. The restored plane mapping must
// follow the pen as the first run's did: the same path within 0.05 px of the first mean error.
TEST_F(FullRun, SecondSessionTracksOnTheStoredPlaneMappingAsTheFirstDid) {
    const nlohmann::json json = RunShipped("restart_projector");
    EXPECT_EQ(json["exit"], 0) << stdout_ << stderr_;
    EXPECT_EQ(json["passed"], true) << json["failures"].dump(2);
    ASSERT_EQ(json["sessions"].size(), 2u) << json.dump(2);
    const nlohmann::json& first = json["sessions"][0];
    const nlohmann::json& second = json["sessions"][1];
    EXPECT_EQ(first["alignment"]["model"], "plane");
    EXPECT_EQ(second["alignment"]["model"], "plane");
    EXPECT_EQ(second["final_mode"], 8);
    EXPECT_GT(second["pointer"]["measured"].get<int>(), 100);
    EXPECT_NEAR(second["pointer"]["mean"].get<double>(), first["pointer"]["mean"].get<double>(), 0.05);
    // Both runs are reported, the second one's script lines last.
    EXPECT_NE(stdout_.find("Session 1 of 2\n"), std::string::npos) << stdout_;
    EXPECT_NE(stdout_.find("Session 2 of 2 "), std::string::npos) << stdout_;
    char last[96];
    std::snprintf(last, sizeof last, "\npointer_error_px mean %.2f ", second["pointer"]["mean"].get<double>());
    const std::size_t at = stdout_.rfind("\npointer_error_px mean ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(stdout_.substr(at, std::string(last).size()), last);
}

// A camera at 60 frames a second: the program runs it there and meets the default expectations,
// with the frame-rate monitor judging against 60 rather than 30.
TEST_F(FullRun, FastCameraMeetsTheDefaultExpectations) {
    const nlohmann::json json = RunShipped("fast_camera");
    EXPECT_EQ(json["passed"], true) << json.dump(2);
    EXPECT_EQ(json["final_mode"], 8);
    EXPECT_LE(json["pointer"]["mean"].get<double>(), 1.5) << json.dump(2);
}

// Stray light over much of the screen: gain finding gives up, the program idles, and the report
// still lists the hot spots gain finding found (the program empties its list when it shuts down).
TEST_F(FullRun, TooManyHotSpotsEndsIdleAndReportsThem) {
    const nlohmann::json json = RunShipped("too_many_hot_spots");
    ASSERT_TRUE(json.contains("final_mode")) << "no report\n" << stdout_ << stderr_;
    EXPECT_EQ(json["exit"], 0) << stdout_ << stderr_;
    EXPECT_EQ(json["final_mode"], 4);
    const auto shown = json["messages_shown"].get<std::vector<int>>();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 10026), shown.end()) << stdout_;
    // Gain finding gives up only when more than the parameter record's 10 % of the screen is hot.
    EXPECT_GT(json["hot_spots"]["ratio"].get<double>(), 0.10) << stdout_;
    EXPECT_GT(json["hot_spots"]["count"].get<int>(), 0);
    EXPECT_EQ(stdout_.find("Hot spots: none"), std::string::npos) << stdout_;
}

// A pen held still after one stroke: the pointer rests although the spot trembles.
TEST_F(FullRun, StillPenLeavesThePointerWhereItIs) {
    const nlohmann::json json = RunShipped("still_pen");
    ASSERT_TRUE(json.contains("final_mode")) << "no report\n" << stdout_ << stderr_;
    EXPECT_EQ(json["exit"], 0) << stdout_ << stderr_;
    EXPECT_EQ(json["final_mode"], 8);
    EXPECT_GT(json["pointer"]["measured"].get<int>(), 100) << stdout_;  // the pen held for 8 s
    EXPECT_EQ(json["pointer"]["still_pen_moves"], 0) << stdout_;
}

// Someone stands in front of the lower left of the screen while the board is shown: the
// alignment waits for the cells they hide and uses the whole board once they have gone, uses the
// corners it sees, or fails and is started again; either way the pen writes with a good
// alignment.
TEST_F(FullRun, PersonInFrontOfTheBoardNeverLeavesAWrongAlignment) {
    const nlohmann::json json = RunShipped("person_in_front");
    ASSERT_TRUE(json.contains("final_mode")) << "no report\n" << stdout_ << stderr_;
    EXPECT_EQ(json["exit"], 0) << stdout_ << stderr_;
    EXPECT_EQ(json["final_mode"], 8);
    EXPECT_GE(json["alignment"]["grade"].get<int>(), 3);
    const auto shown = json["messages_shown"].get<std::vector<int>>();
    const bool failedOnce = std::any_of(shown.begin(), shown.end(), [](int id) { return id >= 10020 && id <= 10022; });
    // The person leaves within the wait for the hidden cells: every corner is found.
    EXPECT_TRUE(failedOnce || json["alignment"]["lost_corners"].get<int>() == 0) << stdout_;
    EXPECT_LE(json["pointer"]["mean"].get<double>(), 1.5) << stdout_;
}

TEST_F(FullRun, BadScenariosGiveOneLineAndExitTwo) {
    nlohmann::json badField = DefaultScenario();
    badField["dialogs"]["gain_level"]["fields"]["colour"] = 3;
    nlohmann::json badLevel = DefaultScenario();
    badLevel["dialogs"]["gain_level"]["fields"]["level"] = 7;
    nlohmann::json noDesktop = DefaultScenario();
    noDesktop.erase("desktop");
    // A later session's dialog answer is checked before anything runs, and named from the list.
    nlohmann::json badSession = DefaultScenario();
    badSession["sessions"] = {{{"dialogs", {{"options", {{"fields", {{"skip_alignment", true}}}}}}}}};
    const struct {
        const char* file;
        nlohmann::json scenario;
        const char* names;
    } cases[] = {
        {"bad_field.json", badField, "dialogs.gain_level.fields.colour: unknown field"},
        {"bad_level.json", badLevel, "dialogs.gain_level.fields.level"},
        {"no_desktop.json", noDesktop, "desktop: missing field"},
        {"bad_session.json", badSession, "sessions[0].dialogs.options.fields.skip_alignment: unknown field"},
    };
    for (const auto& c : cases) {
        const fs::path file = WriteScenario(c.file, c.scenario);
        EXPECT_EQ(Run("'" + file.string() + "'"), 2) << c.file;
        EXPECT_NE(stderr_.find(c.names), std::string::npos) << stderr_;
        EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
    }
    EXPECT_EQ(Run("'" + (out_ / "missing.json").string() + "'"), 2);
    EXPECT_EQ(Run("--pointer mouse"), 2);
    EXPECT_NE(stderr_.find("--pointer"), std::string::npos);
    // A pen area is four whole numbers, placed on the X screen, and only for the X pointer.
    for (const char* args : {"--pointer xtest --pen-area 1976,0,1024", "--pointer xtest --pen-area 1976,0,0,768",
                             "--pointer xtest --pen-area -1,0,1024,768", "--pointer xtest --pen-area 1976,0,1024,768x",
                             "--pen-area 1976,0,1024,768", "--monitor HDMI-1", "--gui --monitor ''"}) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
    }
}

}  // namespace
