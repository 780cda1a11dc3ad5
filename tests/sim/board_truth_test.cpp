// The ground truth of the alignment board: the layout on the desktop, checked against worked
// examples, and the camera positions, checked against what OpenCV's own chessboard finder
// locates in the rendered frames.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "sim/board_layout.h"
#include "sim/scene_renderer.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

struct LayoutCase {
    const char* name;
    int width, height;
    std::array<int, 5> values;
    int columns, rows, cellWidth, cellHeight, left, top;
};

// Worked by hand from the layout rules: a 10-pixel margin, a band of menu 19, two lines of 16,
// caption 19, border 1 and 6 more at the top, two captions at the bottom.
const LayoutCase kLayouts[] = {
    {"landscape", 1024, 768, {0, 0, 100, 100, 0}, 7, 5, 125, 105, 12, 88},
    // 748 / 6 = 124; (976 - 87) / 8 = 111; 384 - 372 = 12; 1063 / 2 - 444 = 87.
    {"portrait", 768, 1024, {0, 0, 100, 100, 0}, 5, 7, 124, 111, 12, 87},
    // 150 % width: 187; shifted right by 10 % of 1024 = 102: 512 - 748 + 102 = -134.
    {"scaled_shifted", 1024, 768, {10, -5, 150, 0, 0}, 7, 5, 187, 105, -134, 88 - 38},
    // 1900 / 8 = 237; bottom 1070 - 38 = 1032, (1032 - 87) / 6 = 157; 960 - 948 = 12;
    // 1119 / 2 - 471 = 88.
    {"full_hd", 1920, 1080, {0, 0, 100, 100, 0}, 7, 5, 237, 157, 12, 88},
};

class BoardLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BoardLayoutTest, MatchesTheWorkedExample) {
    const LayoutCase& c = GetParam();
    DesktopSpec d;
    d.width = c.width;
    d.height = c.height;
    d.boardLayout = c.values;
    BoardLayout b = LayoutBoard(d);
    EXPECT_EQ(b.columns, c.columns);
    EXPECT_EQ(b.rows, c.rows);
    EXPECT_EQ(b.cellWidth, c.cellWidth);
    EXPECT_EQ(b.cellHeight, c.cellHeight);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    auto corners = b.InnerCorners();
    ASSERT_EQ(corners.size(), 35u);
    EXPECT_EQ(corners[0], cv::Point2d(c.left + c.cellWidth, c.top + c.cellHeight));
    EXPECT_EQ(corners[34], cv::Point2d(c.left + c.columns * c.cellWidth, c.top + c.rows * c.cellHeight));
}

INSTANTIATE_TEST_SUITE_P(Desktops, BoardLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BoardPicture, CellEdgesLieOnTheNodes) {
    DesktopSpec d;
    d.width = 1024;
    d.height = 768;
    cv::Mat picture = DrawBoardPicture(d);
    // Cell (1, 0) is black and spans nodes (1, 0) to (2, 1): x 137 ... 261, y 88 ... 192.
    EXPECT_EQ(picture.at<cv::Vec3b>(88, 137), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(picture.at<cv::Vec3b>(192, 261), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(picture.at<cv::Vec3b>(87, 137), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(picture.at<cv::Vec3b>(88, 136), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(picture.at<cv::Vec3b>(88, 262), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(picture.at<cv::Vec3b>(193, 137), cv::Vec3b(255, 255, 255));
}

// The corners OpenCV finds in a rendered chessboard, each paired with the nearest truth.
double WorstCornerError(const Scenario& scenario, double t, std::string& detail) {
    SceneRenderer renderer(scenario);
    renderer.SetScreen(DrawBoardPicture(scenario.desktop));
    cv::Mat frame = renderer.Render(0, t, scenario.device.controls);
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    BoardLayout layout = LayoutBoard(scenario.desktop);
    std::vector<cv::Point2f> found;
    bool ok = cv::findChessboardCorners(grey, cv::Size(layout.columns, layout.rows), found,
                                        cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
    if (!ok || found.size() != 35u) {
        detail = "OpenCV found no complete board";
        return 1e9;
    }
    cv::cornerSubPix(grey, found, cv::Size(4, 4), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 50, 0.001));
    CameraGeometry g = MakeGeometry(scenario, renderer.FrameSize(), renderer.DesktopSize());
    std::vector<cv::Point2d> truth = ProjectScreenPoints(g, layout.InnerCorners());
    double worst = 0.0;
    for (const cv::Point2f& f : found) {
        double nearest = 1e9;
        for (const cv::Point2d& p : truth) nearest = std::min(nearest, cv::norm(cv::Point2d(f) - p));
        worst = std::max(worst, nearest);
    }
    detail = "worst corner off by " + std::to_string(worst) + " px";
    return worst;
}

class ShippedBoardTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedBoardTest, FoundCornersLieWithinAThirdOfAPixelOfTheTruth) {
    Scenario s = test::LoadShipped(GetParam());
    // At the start and after every light change.
    std::vector<double> times{0.0};
    for (const LightChange& c : s.lightChanges) times.push_back(c.time + c.ramp);
    for (double t : times) {
        std::string detail;
        double worst = WorstCornerError(s, t, detail);
        EXPECT_LT(worst, 0.3) << detail << " at t=" << t;
        std::printf("%s at %.1f s: %s\n", GetParam().c_str(), t, detail.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedBoardTest,
                         ::testing::ValuesIn(test::ShippedScenarios()));

}  // namespace
}  // namespace zp::sim
