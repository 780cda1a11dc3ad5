// The board's corners must come out to a fraction of a camera pixel: at five or more screen
// pixels a camera pixel, a third of a pixel of corner error is a pixel and a half of pointer
// error and skews the display-aspect search.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "board_picture.h"
#include "pen_fixture.h"
#include "vision/corner_grid.h"
#include "workflows/auto_alignment.h"
#include "workflows/board_corners.h"

namespace zp {
namespace {

using test::BoardPicture;
using test::DrawBoard;
using test::kBlack;
using test::kWhite;
using test::Node;


class BoardCornersTest : public ::testing::TestWithParam<BoardPicture> {
protected:
    void SetUp() override {
        f.host.modes.ResetToAutoAlign();
        StartAutoAlignment(f.ctx, f.st);
    }
    test::PenFixture f;
};

TEST_P(BoardCornersTest, SweepRefinesToATenthOfAPixel) {
    const BoardPicture b = GetParam();
    const cv::Mat grey = DrawBoard(b, {f.frame.width, f.frame.height});
    cv::Mat channels[] = {grey, grey, grey};
    cv::merge(channels, 3, f.pixels);
    f.frame.colour = f.pixels;
    f.frame.blackReference.setTo(kBlack);
    f.frame.whiteReference.setTo(kWhite);

    ASSERT_EQ(FindBoardCorners(f.ctx, f.st, BoardSearch::Sweep), 35);
    double squares = 0.0;
    double worst = 0.0;
    for (int k = 0; k < 35; ++k) {
        const cv::Point2f found = f.st.align.workGrid.points[static_cast<std::size_t>(k)];
        double nearest = 1e9;
        for (int j = 1; j <= 5; ++j) {
            for (int i = 1; i <= 7; ++i) {
                // Camera coordinates put pixel centres at integers: half a pixel less.
                const cv::Point2d truth = Node(b, i, j) - cv::Point2d(0.5, 0.5);
                nearest = std::min(nearest, cv::norm(cv::Point2d(found) - truth));
            }
        }
        squares += nearest * nearest;
        worst = std::max(worst, nearest);
    }
    const double rms = std::sqrt(squares / 35.0);
    EXPECT_LT(rms, 0.1);
    EXPECT_LT(worst, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardCornersTest,
                         ::testing::Values(BoardPicture{{40.37, 35.81}, 30.0, 0.0},
                                           BoardPicture{{52.2, 28.6}, 27.3, 4.0},
                                           BoardPicture{{61.9, 40.45}, 24.6, -7.5}));

// A corner on the grey picture is kept only where two dark and two light cells cross: not on a
// cell's edge, not inside a cell, not where a panel in front of the screen cuts the cells.
TEST(KeepBoardCrossings, KeepsOnlyCornersTheGreyPictureShowsAsCrossings) {
    const BoardPicture b{{40.37, 35.81}, 30.0, 0.0};
    cv::Mat grey = DrawBoard(b, {320, 240});
    // A grey panel over the right of the board, its edge 2 pixels right of column 6's corners.
    const double panelX = Node(b, 6, 0).x + 2.0;
    cv::rectangle(grey, cv::Point(static_cast<int>(panelX), 0), cv::Point(319, 239), cv::Scalar(120), cv::FILLED);
    const auto at = [&](cv::Point2d p) { return cv::Point2f(p - cv::Point2d(0.5, 0.5)); };
    CornerGrid grid;
    grid.points[0] = at(Node(b, 2, 2));                                        // a crossing
    grid.points[1] = at((Node(b, 2, 2) + Node(b, 3, 2)) * 0.5);                // a cell's edge
    grid.points[2] = at((Node(b, 2, 2) + Node(b, 3, 3)) * 0.5);                // inside a cell
    grid.points[3] = at(Node(b, 6, 3));                                        // cut by the panel
    grid.points[4] = at(Node(b, 4, 3));                                        // a crossing
    grid.count = 5;
    EXPECT_EQ(KeepBoardCrossings(grey, grid), 2);
    EXPECT_EQ(grid.count, 2);
    EXPECT_EQ(grid.points[0], at(Node(b, 2, 2)));
    EXPECT_EQ(grid.points[1], at(Node(b, 4, 3)));
    EXPECT_TRUE(IsEmptyPoint(grid.points[2]));
}

}  // namespace
}  // namespace zp
