/*
 * These tests check the alignment pattern's layout arithmetic on a 1024 x 768 work area and on a
 * portrait one. They cover cell size from the width and height percentages, the board's place
 * below the caption band, node positions and the board corners, and the stepping through patterns.
 * They also cover the per-corner cell mask and the building of camera-to-plane point sets from a
 * corner grid. Each test builds an AlignmentPattern, calls Layout (after SetBoardSize for another
 * board), then reads the results or passes the pattern on. The last two tests size the corner
 * panel from the laid-out board and grade how well a grid covers an area.
 */
#include <gtest/gtest.h>

#include "board/alignment_pattern.h"
#include "board/corner_panel.h"

namespace zp {
namespace {

// A 1024 x 768 work area with the usual window metrics.
LayoutMetrics Desktop1024() { return {0, 0, 1024, 768, 19, 19, 1, 16}; }

TEST(AlignmentLayout, CentresTheBoardBelowTheCaptionBand) {
    AlignmentPattern pattern;
    pattern.Layout({0, 0, 100, 100, 0}, Desktop1024());
    // cellWidth 1004 / 8; top 10 + 19 + 32 + 19 + 1 + 6 = 87, bottom 758 - 38 = 720.
    EXPECT_EQ(pattern.CellWidth(), 125);
    EXPECT_EQ(pattern.CellHeight(), 105);
    // Each node lies a whole number of cells from the board origin, for example (3, 2) at 12 + 3 *
    // 125 = 387 and 88 + 2 * 105 = 298.
    EXPECT_EQ(pattern.BoardLeft(), 12);
    EXPECT_EQ(pattern.BoardTop(), 88);
    EXPECT_EQ(pattern.BoardWidth(), 1000);
    EXPECT_EQ(pattern.BoardHeight(), 630);
    EXPECT_EQ(pattern.NodePosition(0, 0), cv::Point(12, 88));
    EXPECT_EQ(pattern.NodePosition(8, 6), cv::Point(1012, 718));
    EXPECT_EQ(pattern.NodePosition(3, 2), cv::Point(387, 298));
    // The corners are nodes (1, 1) and (7, 5): 12 + 125 = 137, 88 + 105 = 193, 12 + 7 * 125 = 887,
    // 88 + 5 * 105 = 613.
    const BoardRectangle corners = pattern.BoardCorners();
    EXPECT_EQ(corners.x1, 137);
    EXPECT_EQ(corners.y1, 193);
    EXPECT_EQ(corners.x2, 887);
    EXPECT_EQ(corners.y2, 613);
    // Node indices outside the grid, such as column 9 or -1, give the origin instead of a
    // position.
    EXPECT_EQ(pattern.NodePosition(9, 0), cv::Point(0, 0));
    EXPECT_EQ(pattern.NodePosition(-1, 2), cv::Point(0, 0));
}

TEST(AlignmentLayout, PercentagesAndOffsets) {
    struct Row {
        LayoutValues values;
        int cellWidth, cellHeight, boardLeft, boardTop;
    };
    // A width percent of 0, 151 or -20 and a height percent of 200 fall back to full size. A width
    // of 150 gives trunc(125 * 1.5) = 187, with the board of 1496 centred on 512 and so starting
    // off screen. A height of 50 gives 52, with the board of 312 centred on 403. The offsets 10
    // and -5 move the board by 102 and -38 pixels, and extra is kept as given.
    const Row rows[] = {
        {{0, 0, 0, 100, 0}, 125, 105, 12, 88},
        {{0, 0, 151, 100, 0}, 125, 105, 12, 88},
        {{0, 0, 150, 100, 0}, 187, 105, 512 - 748, 88},   // board 1496 wide
        {{0, 0, 100, 50, 0}, 125, 52, 12, 403 - 156},     // board 312 high
        {{0, 0, -20, 200, 0}, 125, 105, 12, 88},
        {{10, -5, 100, 100, 7}, 125, 105, 12 + 102, 88 - 38},
    };
    for (const Row& row : rows) {
        AlignmentPattern pattern;
        pattern.Layout(row.values, Desktop1024());
        EXPECT_EQ(pattern.CellWidth(), row.cellWidth) << row.values.widthPercent;
        EXPECT_EQ(pattern.CellHeight(), row.cellHeight) << row.values.heightPercent;
        EXPECT_EQ(pattern.BoardLeft(), row.boardLeft) << row.values.xOffset;
        EXPECT_EQ(pattern.BoardTop(), row.boardTop) << row.values.yOffset;
        EXPECT_EQ(pattern.Values().extra, row.values.extra);
    }
}

TEST(AlignmentLayout, PortraitBoardAndCellQuads) {
    AlignmentPattern pattern;
    pattern.SetBoardSize(5, 7);
    pattern.Layout({0, 0, 100, 100, 0}, {0, 0, 768, 1024, 19, 19, 1, 16});
    // cellWidth 748 / 6 = 124; top 87, bottom 1014 - 38 = 976, cellHeight 889 / 8 = 111.
    EXPECT_EQ(pattern.CellWidth(), 124);
    EXPECT_EQ(pattern.CellHeight(), 111);
    EXPECT_EQ(pattern.NodePosition(6, 8), cv::Point(pattern.BoardLeft() + 744, pattern.BoardTop() + 888));
    // The quad is the cell's top-left, top-right, bottom-right and bottom-left corners, each
    // shifted by minus the given point.
    const auto quad = pattern.CellQuad(1, 2, cv::Point(10, 20));
    const cv::Point n = pattern.NodePosition(1, 2) - cv::Point(10, 20);
    EXPECT_EQ(quad[0], n);
    EXPECT_EQ(quad[1], n + cv::Point(124, 0));
    EXPECT_EQ(quad[2], n + cv::Point(124, 111));
    EXPECT_EQ(quad[3], n + cv::Point(0, 111));
}

TEST(AlignmentLayout, NextPatternSteps) {
    struct Row {
        int from, to, corner;
    };
    // Kinds 0 to 4 and 5 to 8 each cycle, and kind 9 stays. cornerIndex becomes 35 on every step
    // except the step into kind 4, where it becomes 0.
    const Row rows[] = {{0, 1, 35}, {1, 2, 35}, {2, 3, 35}, {3, 4, 0}, {4, 0, 35},
                        {5, 6, 35}, {6, 7, 35}, {7, 8, 35}, {8, 5, 35}, {9, 9, 35}};
    for (const Row& row : rows) {
        AlignmentPattern pattern;
        pattern.patternKind = row.from;
        pattern.cornerIndex = 12;
        pattern.NextPattern();
        EXPECT_EQ(pattern.patternKind, row.to) << row.from;
        EXPECT_EQ(pattern.cornerIndex, row.corner) << row.from;
    }
}

TEST(AlignmentLayout, CellMaskMarksTheFourCellsAroundACorner) {
    // The mask is an 8 x 8 row-major grid indexed i + 8 * j. Corner (3, 2) marks columns 3 and 4
    // of rows 2 and 3.
    const CellMask mask = MakeCellMask(3, 2);
    int marked = 0;
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            const bool expected = (i == 3 || i == 4) && (j == 2 || j == 3);
            EXPECT_EQ(mask[static_cast<std::size_t>(i + 8 * j)], expected ? 1 : 0) << i << "," << j;
            marked += mask[static_cast<std::size_t>(i + 8 * j)];
        }
    }
    EXPECT_EQ(marked, 4);
}

TEST(AlignmentLayout, BuildPointSetTakesValidCornersInGridOrder) {
    AlignmentPattern pattern;
    pattern.Layout({0, 0, 100, 100, 0}, Desktop1024());
    CornerGrid grid;
    grid.points[0] = {40.5f, 30.25f};
    grid.points[34] = {280.0f, 200.0f};
    grid.points[5] = {0.0f, 12.0f};     // empty x: not valid
    grid.points[6] = {-50.0f, 60.0f};   // rejected
    grid.points[35] = {99.0f, 99.0f};   // the spare slot is never read
    grid.count = 35;
    // Grid slot k pairs with corner k in grid order. Slot 0 is corner (137, 193) and slot 34 is
    // the last corner (887, 613), with the plane x scaled by 1.3333334. Slots 5 and 6 are skipped,
    // and the unused tail of both arrays stays zero.
    const PointSet set = BuildPointSet(pattern, grid, 1.3333334f);
    ASSERT_EQ(set.count, 2);
    EXPECT_EQ(set.camera[0], cv::Point2f(40.5f, 30.25f));
    EXPECT_EQ(set.plane[0], cv::Point3f(137.0f * 1.3333334f, 193.0f, 0.0f));
    EXPECT_EQ(set.camera[1], cv::Point2f(280.0f, 200.0f));
    EXPECT_EQ(set.plane[1], cv::Point3f(887.0f * 1.3333334f, 613.0f, 0.0f));
    for (std::size_t k = 2; k < set.camera.size(); ++k) {
        EXPECT_EQ(set.camera[k], cv::Point2f(0, 0));
        EXPECT_EQ(set.plane[k], cv::Point3f(0, 0, 0));
    }
}

TEST(CornerPanelGeometry, SizesThePanelFromTheBoard) {
    AlignmentPattern pattern;
    pattern.Layout({0, 0, 100, 100, 0}, Desktop1024());
    const CornerPanelGeometry g = ComputePanelGeometry(pattern, 1024, 768, 320, 240, 1.0f);
    // Node (1, 1) is (137, 193): width trunc(0.9 * 137) = 123, height 768 * 123 / 1024 = 92.
    EXPECT_EQ(g.width, 123);
    EXPECT_EQ(g.height, 92);
    // s = 123 / 1024 / 2; hx = trunc(s * 750) = 45, hy = trunc(s * 420) = 25.
    EXPECT_EQ(g.expectedArea.left, 61 - 45 - 1);
    EXPECT_EQ(g.expectedArea.top, 46 - 25 - 1);
    EXPECT_EQ(g.expectedArea.right, 61 + 45 + 1);
    EXPECT_EQ(g.expectedArea.bottom, 46 + 25 + 1);
    EXPECT_FLOAT_EQ(g.scaleX, 123.0f / 320.0f);
    EXPECT_FLOAT_EQ(g.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(g.offsetY, 46.0f - 120.0f * g.scaleY);

    const CornerPanelGeometry wide = ComputePanelGeometry(pattern, 1024, 768, 320, 240, 1.5f);
    EXPECT_FLOAT_EQ(wide.scaleY, wide.scaleX * 1.5f);
    // An aspect of 0 behaves as 1, and a zero screen width gives a panel of zero width.
    const CornerPanelGeometry zero = ComputePanelGeometry(pattern, 1024, 768, 320, 240, 0.0f);
    EXPECT_FLOAT_EQ(zero.scaleY, zero.scaleX);
    const CornerPanelGeometry empty = ComputePanelGeometry(pattern, 0, 768, 320, 240, 1.0f);
    EXPECT_EQ(empty.width, 0);

    CornerGrid grid;
    grid.points[0] = {160, 120};
    grid.points[1] = {-3, 5};
    grid.count = 2;
    // The inside point maps to 160 * 123 / 320 + 0 = 61.5. The point with a negative x is left
    // untouched.
    ToPanelCoordinates(g, grid);
    EXPECT_FLOAT_EQ(grid.points[0].x, 61.5f);
    EXPECT_EQ(grid.points[1], cv::Point2f(-3, 5));
}

TEST(CornerPanelGeometry, CoverageStatusRows) {
    const PanelRect area{10, 10, 50, 40};
    struct Row {
        int count, outside, rows, status;
    };
    // A point at x 50 on the right edge counts as outside, while x 10 on the left edge with y just
    // under the bottom is inside. With five rows: 35 inside gives 2; 34 inside, or 30 with two
    // outside, gives 1; 29 inside, or 30 with three outside, gives 0. With seven rows, 28 still
    // gives 1 and 27 gives 0.
    const Row rows[] = {
        {35, 0, 5, 2}, {34, 0, 5, 1}, {30, 3, 5, 0}, {30, 2, 5, 1}, {29, 0, 5, 0},
        {35, 1, 5, 1}, {28, 0, 7, 1}, {27, 0, 7, 0}, {35, 8, 5, 0},
    };
    for (const Row& row : rows) {
        CornerGrid grid;
        for (int i = 0; i < row.count; ++i) {
            const bool out = i < row.outside;
            grid.points[static_cast<std::size_t>(i)] = out ? cv::Point2f(50.0f, 20.0f) : cv::Point2f(10.0f, 39.9f);
        }
        grid.count = row.count;
        EXPECT_EQ(CoverageStatus(grid, area, row.rows), row.status)
            << row.count << " points, " << row.outside << " outside";
    }
}

}  // namespace
}  // namespace zp
