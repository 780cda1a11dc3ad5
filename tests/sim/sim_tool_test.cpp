// zorvanepen-sim render, run as a program: its frames and truth.json against OpenCV's own
// chessboard finder, and its answers to bad input.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/sim/sim_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace zp::sim {
namespace {

namespace fs = std::filesystem;

class SimToolTest : public ::testing::Test {
protected:

    // Runs the tool; answers its exit code and keeps its output.
    int Run(const std::vector<std::string>& args) {
        // Runs the built zorvanepen-sim binary from the build's bin folder and records both of its
        // output streams for the assertions.
        const zp::test::ProgramRun run = zp::test::RunProgram(zp::test::BinFolder() / "zorvanepen-sim", args);
        out_ = run.out;
        err_ = run.err;
        return run.exitCode;
    }

    zp::test::TempFolder scratch_{"zp_sim_tool"};
    // Initialized from scratch_, which works only because scratch_ is declared first and so is
    // constructed before this member.
    fs::path dir_ = scratch_.Path();
    std::string out_, err_;
};

TEST_F(SimToolTest, HelpNamesTheRenderCommand) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.find("render SCENARIO"), std::string::npos);
    // An unknown command and an unknown option both exit with code 2.
    EXPECT_EQ(Run({"frobnicate"}), 2);
    EXPECT_EQ(Run({"--no-such-option"}), 2);
}

class SimToolBoardTest : public SimToolTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SimToolBoardTest, TruthJsonMatchesTheCornersOpenCvFinds) {
    const fs::path out = dir_ / "frames";
    ASSERT_EQ(Run({"render", test::ScenarioPath(GetParam()), "--board", "--out", out.string()}), 0)
        << err_;
    auto truth = nlohmann::json::parse(zp::test::ReadText(out / "truth.json"));
    const int columns = truth["board"]["columns"];
    const int rows = truth["board"]["rows"];
    // 35 corners, checked against the truth file's own column and row counts, so truth.json must
    // describe the board that was drawn.
    ASSERT_EQ(columns * rows, 35);
    ASSERT_EQ(truth["board"]["corners"].size(), 35u);
    cv::Mat frame = cv::imread((out / "frame_0000.png").string(), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(frame.empty());
    std::vector<cv::Point2f> found;
    ASSERT_TRUE(cv::findChessboardCorners(frame, cv::Size(columns, rows), found,
                                          cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE));
    // Refines the corners OpenCV found to sub-pixel accuracy with a 9 x 9 search window (half-size
    // 4), so the 0.3 px bound tests the rendering rather than the detector's pixel grid.
    cv::cornerSubPix(frame, found, cv::Size(4, 4), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 50, 0.001));
    double worst = 0.0;
    for (const cv::Point2f& f : found) {
        double nearest = 1e9;
        // Takes the nearest truth corner, so the check does not depend on the order in which
        // OpenCV lists corners.
        for (const auto& c : truth["board"]["corners"]) {
            cv::Point2d t(c["camera"][0].get<double>(), c["camera"][1].get<double>());
            nearest = std::min(nearest, cv::norm(cv::Point2d(f) - t));
            // The bottom-up form counts rows from the picture's last row.
            EXPECT_DOUBLE_EQ(c["camera_memory"][1].get<double>(), frame.rows - 1 - t.y);
        }
        worst = std::max(worst, nearest);
    }
    // The worst distance between each found corner and its nearest truth corner must stay under
    // 0.3 px for every shipped scenario.
    EXPECT_LT(worst, 0.3) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SimToolBoardTest, ::testing::ValuesIn(test::ShippedScenarios()));

TEST_F(SimToolTest, WritesOneFrameAndOnePenEntryPerFrame) {
    // A scenario whose pen moves along a line from the start.
    std::string text = zp::test::ReadText(test::ScenarioPath("default"));
    auto doc = nlohmann::json::parse(text);
    // The pen moves from (200, 200) to (800, 500) in 1 s, so its x position at frame i is 200 +
    // 600 * i / 30; frame 2, for example, gives 240.
    doc["pen"]["path"] = nlohmann::json::parse(
        R"([{"kind": "line", "from": [200, 200], "to": [800, 500], "duration": 1.0}])");
    const fs::path scenario = dir_ / "moving.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it.
    std::ofstream(scenario) << doc.dump();
    cv::Mat screen(768, 1024, CV_8UC3, cv::Scalar(255, 255, 255));
    ASSERT_TRUE(cv::imwrite((dir_ / "screen.png").string(), screen));
    const fs::path out = dir_ / "frames";
    // Manual exposure at -5 and brightness 20 darken the picture, so only the pen spot passes the
    // red-channel threshold below.
    ASSERT_EQ(Run({"render", scenario.string(), "--screen", (dir_ / "screen.png").string(), "--out", out.string(),
                   "--frames", "3", "--set", "exposure_mode=0", "--set", "exposure=-5", "--set", "brightness=20"}),
              0)
        << err_;
    auto truth = nlohmann::json::parse(zp::test::ReadText(out / "truth.json"));
    ASSERT_EQ(truth["frames"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& f = truth["frames"][i];
        EXPECT_TRUE(fs::exists(out / f["file"].get<std::string>()));
        EXPECT_DOUBLE_EQ(f["time"].get<double>(), i / 30.0);
        EXPECT_TRUE(f["pen"]["visible"].get<bool>());
        EXPECT_NEAR(f["pen"]["screen"][0].get<double>(), 200 + 600 * i / 30.0, 1e-9);
        // The spot is there: the bright pixels of the dark picture sit around it.
        cv::Mat frame = cv::imread((out / f["file"].get<std::string>()).string(), cv::IMREAD_COLOR);
        std::vector<cv::Mat> planes;
        cv::split(frame, planes);
        // planes[2] is red in OpenCV's BGR order; the centroid of pixels above 128 must lie within
        // 0.5 px of the pen's camera position in the truth file.
        cv::Moments m = cv::moments(planes[2] > 128, true);
        ASSERT_GT(m.m00, 0.0);
        cv::Point2d bright(m.m10 / m.m00, m.m01 / m.m00);
        cv::Point2d spot(f["pen"]["camera"][0].get<double>(), f["pen"]["camera"][1].get<double>());
        EXPECT_LT(cv::norm(bright - spot), 0.5);
    }
}

struct BadInput {
    const char* name;
    std::string scenario;  // written to a file; empty: none
    // These are inserted between the scenario path and --out.
    std::vector<std::string> extra;  // more arguments
    // The exit code that is expected: 2 for all cases except unreadable_screen, which expects 1.
    int exitCode;
    std::string mentions;  // the one error line contains this
};

std::vector<BadInput> BadInputs() {
    // A valid camera block, shared by the cases whose fault lies elsewhere.
    const std::string camera = R"("camera": {"lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120},
                                 "pose": {"rvec": [0, 0, 0], "tvec": [-512, -384, 1400]}})";
    return {
        {"missing_field", R"({"camera": {}})", {"--board"}, 2, "desktop: missing field"},
        {"wrong_type", R"({"desktop": {"width": 1024, "height": "tall"}, )" + camera + "}", {"--board"}, 2,
         "desktop.height: expected a whole number"},
        {"blind_pose", R"({"desktop": {"width": 1024, "height": 768}, "camera": {"lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120},
            "pose": {"position": [512, 384, -1000], "look_at": [5000, 384]}}})",
         {"--board"}, 2, "camera.pose"},
        {"no_such_scenario", "", {"--board"}, 2, "cannot open the scenario file"},
        {"no_screen", R"({"desktop": {"width": 1024, "height": 768}, )" + camera + "}", {}, 2, "--screen"},
        {"unreadable_screen", R"({"desktop": {"width": 1024, "height": 768}, )" + camera + "}",
         {"--screen", "/nonexistent/screen.png"}, 1, "cannot read the screen image"},
        {"bad_frames", R"({"desktop": {"width": 1024, "height": 768}, )" + camera + "}", {"--board", "--frames", "0"}, 2,
         "--frames"},
        {"bad_set", R"({"desktop": {"width": 1024, "height": 768}, )" + camera + "}", {"--board", "--set", "zoom=3"}, 2,
         "no zoom"},
    };
}

class SimToolBadInputTest : public SimToolTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SimToolBadInputTest, OneLineAndTheRightExitCode) {
    const BadInput& b = GetParam();
    fs::path scenario = dir_ / "missing.json";
    // With an empty scenario, missing.json is never written, which is how the no_such_scenario
    // case gets a path that does not exist.
    if (!b.scenario.empty()) {
        scenario = dir_ / "bad.json";
        std::ofstream(scenario) << b.scenario;
    }
    std::vector<std::string> args{"render", scenario.string()};
    args.insert(args.end(), b.extra.begin(), b.extra.end());
    args.insert(args.end(), {"--out", (dir_ / "o").string()});
    EXPECT_EQ(Run(args), b.exitCode);
    EXPECT_NE(err_.find(b.mentions), std::string::npos) << err_;
    ASSERT_FALSE(err_.empty());
    // The first newline must be the last character, which requires exactly one line ending in a
    // newline.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
    // A failed run must not leave a truth.json behind.
    EXPECT_FALSE(fs::exists(dir_ / "o" / "truth.json"));
}

// Each case is named after its name field, so a failure shows which input caused it.
INSTANTIATE_TEST_SUITE_P(Inputs, SimToolBadInputTest, ::testing::ValuesIn(BadInputs()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp::sim
