// The corner finder with part of the board hidden: by panels, a person, the picture's edge.
// Every corner it returns must be a true corner; what is hidden only lowers the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "occluded_board.h"
#include "vision/chessboard_finder.h"
#include "vision/frame_record.h"

namespace zp {
namespace {

using test::Occluder;
using test::OccludedBoard;
using test::OccludedScene;

struct OcclusionCase {
    std::string name;
    OccludedScene scene;
    // Of the corners the finder can see whole, the share it must return at least, in percent.
    int minPercentOfClear = 0;
};

void PrintTo(const OcclusionCase& c, std::ostream* os) { *os << c.name; }

// The board as the camera sees the screen: 30-pixel cells at 320 x 240, a little turned and
// in perspective; scale 2 renders the same at 640 x 480 through the same optics.
OccludedScene Board(float scale, float blur, float noise, cv::Point2f centre = {160.f, 120.f}) {
    OccludedScene s;
    s.imageSize = cv::Size(static_cast<int>(320 * scale), static_cast<int>(240 * scale));
    s.outline = test::BoardOutline(7, 5, centre * scale, 30.f * scale, 3.f, 0.08f);
    s.blurSigma = blur;
    s.noiseSigma = noise;
    return s;
}

std::vector<cv::Point2f> Scaled(std::vector<cv::Point2f> polygon, float scale) {
    for (cv::Point2f& p : polygon) {
        p *= scale;
    }
    return polygon;
}

OccludedScene With(OccludedScene s, std::vector<cv::Point2f> polygon, uint8_t level, float scale) {
    s.occluders.push_back({Scaled(std::move(polygon), scale), level});
    return s;
}

// The right third behind a panel whose edge runs slightly slanted through the cells.
const std::vector<cv::Point2f> kRightPanel{{206.f, -20.f}, {400.f, -20.f}, {400.f, 300.f}, {197.f, 300.f}};
// A panel coming in from the left at a slant.
const std::vector<cv::Point2f> kLeftSlantPanel{{-20.f, -20.f}, {95.f, -20.f}, {140.f, 300.f}, {-20.f, 300.f}};
// A narrow pole across the middle of the board.
const std::vector<cv::Point2f> kPole{{148.f, -20.f}, {163.f, -20.f}, {171.f, 300.f}, {156.f, 300.f}};

std::vector<OcclusionCase> OcclusionCases() {
    std::vector<OcclusionCase> cases;
    for (const float scale : {1.f, 2.f}) {
        const std::string size = scale == 1.f ? "320" : "640";
        const OccludedScene plain = Board(scale, 0.8f, 3.f);
        const OccludedScene rough = Board(scale, 1.3f, 6.f);
        cases.push_back({"whole" + size, plain, 100});
        cases.push_back({"rightPanelBlack" + size, With(plain, kRightPanel, 10, scale), 50});
        cases.push_back({"rightPanelGrey" + size, With(plain, kRightPanel, 125, scale), 50});
        cases.push_back({"rightPanelWhite" + size, With(plain, kRightPanel, 235, scale), 50});
        cases.push_back({"rightPanelGreyRough" + size, With(rough, kRightPanel, 110, scale), 50});
        cases.push_back({"leftSlantDark" + size, With(rough, kLeftSlantPanel, 60, scale), 50});
        cases.push_back({"leftSlantLight" + size, With(plain, kLeftSlantPanel, 180, scale), 50});
        cases.push_back({"poleGrey" + size, With(plain, kPole, 140, scale), 0});
        cases.push_back({"personDarkCoat" + size, With(plain, test::PersonPolygon({95.f, 250.f}, 210.f), 12, scale), 40});
        cases.push_back({"personLitShirt" + size, With(rough, test::PersonPolygon({95.f, 250.f}, 210.f), 150, scale), 40});
        cases.push_back({"cutByLeftEdge" + size, Board(scale, 0.8f, 3.f, {85.f, 118.f}), 50});
        cases.push_back({"cutByCorner" + size, Board(scale, 1.0f, 4.f, {232.f, 172.f}), 50});
        OccludedScene both = With(Board(scale, 0.9f, 4.f, {100.f, 120.f}), kRightPanel, 200, scale);
        cases.push_back({"edgeAndPanel" + size, both, 0});
    }
    // A panel edge swept across one column of cells, from just past a corner to just before
    // the next, at a slant, dark to light: the junctions it makes with the cell edges come
    // close to true corners.
    const float left = Board(1.f, 0.f, 0.f).outline[3].x;  // the board's bottom left, x
    for (const float share : {0.04f, 0.12f, 0.3f, 0.5f, 0.7f, 0.88f, 0.96f}) {
        for (const uint8_t level : {0, 100, 160, 255}) {
            const float x = left + 30.f * (5.f + share);
            OccludedScene s = With(Board(1.f, 0.7f, 3.f), {{x + 8.f, -20.f}, {400.f, -20.f}, {400.f, 300.f}, {x - 8.f, 300.f}},
                                   level, 1.f);
            cases.push_back({"sweep" + std::to_string(static_cast<int>(share * 100)) + "level" + std::to_string(level), s, 0});
        }
    }
    return cases;
}

class OccludedBoardTest : public ::testing::TestWithParam<OcclusionCase> {};

TEST_P(OccludedBoardTest, EveryCornerReturnedIsATrueVisibleCorner) {
    const OccludedBoard board = test::RenderOccludedBoard(GetParam().scene);
    FrameRecord record;
    record.work = board.image;
    CornerGrid grid;
    FindChessboard(record, 7, 5, grid);
    RefineCorners(record.work, grid);

    const int hidden = static_cast<int>(std::count(board.hidden.begin(), board.hidden.end(), true));
    const int clear = static_cast<int>(std::count(board.clear.begin(), board.clear.end(), true));
    std::vector<int> used(board.corners.size(), 0);
    for (int i = 0; i < grid.count; ++i) {
        const cv::Point2f p = grid.points[static_cast<size_t>(i)];
        size_t nearest = 0;
        for (size_t k = 1; k < board.corners.size(); ++k) {
            if (cv::norm(board.corners[k] - p) < cv::norm(board.corners[nearest] - p)) {
                nearest = k;
            }
        }
        const double distance = cv::norm(board.corners[nearest] - p);
        EXPECT_LE(distance, 0.5) << "corner " << i << " at " << p << " is " << distance << " px from true corner "
                                 << nearest << " at " << board.corners[nearest];
        EXPECT_FALSE(board.hidden[nearest]) << "corner " << i << " is one the occluder hides";
        EXPECT_EQ(used[nearest]++, 0) << "true corner " << nearest << " returned twice";
    }
    EXPECT_LE(grid.count, 35 - hidden);
    EXPECT_GE(grid.count * 100, clear * GetParam().minPercentOfClear) << "clear corners: " << clear;
    RecordProperty("found", grid.count);
    RecordProperty("clear", clear);
}

INSTANTIATE_TEST_SUITE_P(Occluders, OccludedBoardTest, ::testing::ValuesIn(OcclusionCases()),
                         [](const ::testing::TestParamInfo<OcclusionCase>& p) { return p.param.name; });

}  // namespace
}  // namespace zp
