// A full run with a chessboard layout record: the program draws the board where the record puts
// it, aligns on it and tracks the pen. Without real time, so a loaded machine slows the run down
// instead of dropping frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/tools/sim/sim_run_fixture.h"
#include "tests/tools/sim/tool_files.h"

namespace {

namespace fs = std::filesystem;

using zp::test::ReadText;
using zp::test::Shot;

class BoardLayoutRun : public zp::test::SimRun {};

TEST_F(BoardLayoutRun, TheBoardIsDrawnAlignedOnAndTrackedWhereTheLayoutRecordPutsIt) {
    Prepare();
    if (IsSkipped()) return;
    const fs::path file = Scenario("board_layout.json", [](nlohmann::json& scenario) {
        EXPECT_EQ(scenario["desktop"]["board_layout"], nlohmann::json::array({10, 5, 60, 60, 0}));
    });
    const fs::path report = out_ / "report.json";
    const fs::path shots = out_ / "screens";
    EXPECT_EQ(Run({file.string(), "--report", report.string(), "--screenshots", shots.string()}), 0)
        << stdout_ << stderr_;
    const std::string output = stdout_ + stderr_;

    const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(json.is_object()) << output;
    EXPECT_EQ(json["passed"], true) << json.dump(2);
    EXPECT_EQ(json["final_mode"], 8);

    // The board on the alignment screen: the work area is the whole 1024-pixel-wide screen, so
    // the cells are (1024 - 20) / 8 = 125 pixels wide at 100 %, 75 at 60 %; the 600-pixel
    // board is centred at x 512 (left edge 212) and moved right by 10 % of 1024 (102): its
    // first inner corner is at x 314 + 75 = 389. Vertically the cells are the same height
    // everywhere (the band above the board depends on the platform's window metrics).
    const fs::path chessboard = Shot(shots, "chessboard");
    ASSERT_FALSE(chessboard.empty()) << output;
    const cv::Mat gray = cv::imread(chessboard.string(), cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(gray.size(), cv::Size(1024, 768)) << chessboard;
    std::vector<cv::Point2f> corners;
    ASSERT_TRUE(cv::findChessboardCorners(gray, cv::Size(7, 5), corners)) << chessboard;
    // OpenCV may number the corners from either end: sort them into rows and columns.
    std::sort(corners.begin(), corners.end(), [](cv::Point2f a, cv::Point2f b) {
        return std::abs(a.y - b.y) > 10.0f ? a.y < b.y : a.x < b.x;
    });
    const float top = corners[0].y;
    const float cellHeight = (corners[34].y - top) / 4.0f;
    EXPECT_GT(cellHeight, 40.0f);
    EXPECT_LT(cellHeight, 75.0f);
    for (int n = 0; n < 5; ++n) {
        for (int m = 0; m < 7; ++m) {
            const cv::Point2f c = corners[static_cast<std::size_t>(m + 7 * n)];
            EXPECT_NEAR(c.x, 389.0f + 75.0f * static_cast<float>(m), 1.5f) << "corner " << m << ", " << n;
            EXPECT_NEAR(c.y, top + cellHeight * static_cast<float>(n), 1.5f) << "corner " << m << ", " << n;
        }
    }
}

}  // namespace
