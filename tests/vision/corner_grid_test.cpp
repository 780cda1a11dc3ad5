/*
 * Checks the corner-grid helpers against hand-built grids with known coordinates, so each expected
 * value can be traced by hand. Points follow a sign convention: both coordinates positive means
 * valid, exactly (-1, -1) means skipped, exactly (0, 0) means empty, and any other point is
 * rejected. Most tests start from PerfectGrid, change one thing, then check the result of one
 * helper: indexing, mirroring, order checking, duplicate search, counting, compaction, point
 * search, statistics, outlier rejection or merging. Slot 35 lies past the 35 board corners and
 * serves as a spare slot that the counting, duplicate and search helpers leave out.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "vision/corner_grid.h"

namespace zp {
namespace {

// The same 35 corners as 7 columns by 5 rows or as 5 columns by 7 rows; only the indexing differs.
const BoardSize kLandscape{7, 5};
const BoardSize kPortrait{5, 7};

// x grows with the column, y falls with the row (camera rows run upwards).
CornerGrid PerfectGrid(const BoardSize& b = kLandscape) {
    // Columns are 20 px apart from x 10, and rows 15 px apart from y 200 downward; for example,
    // column 6, row 4 lands at (130, 140). The count is set to 35 for either board shape.
    CornerGrid g;
    for (int j = 0; j < b.rows; ++j) {
        for (int i = 0; i < b.columns; ++i) {
            g.points[static_cast<size_t>(GridIndex(b, i, j))] = {10.f + 20.f * i, 200.f - 15.f * j};
        }
    }
    g.count = 35;
    return g;
}

TEST(PointValidity, FollowsTheSignConventions) {
    struct Case {
        cv::Point2f p;
        bool valid, skipped, empty;
    };
    // Valid needs both coordinates strictly positive, while skipped and empty need an exact match,
    // so (-1, -1.0001) and (0, 5) fall into none of the three.
    for (const Case& c : {Case{{0.f, 5.f}, false, false, false}, Case{{5.f, 0.f}, false, false, false},
                          Case{{0.f, 0.f}, false, false, true}, Case{{0.001f, 0.001f}, true, false, false},
                          Case{{-1.f, -1.f}, false, true, false}, Case{{-1.f, -1.0001f}, false, false, false},
                          Case{{-1.f, 1.f}, false, false, false}, Case{{-30.f, 40.f}, false, false, false}}) {
        EXPECT_EQ(IsValidPoint(c.p), c.valid) << c.p;
        EXPECT_EQ(IsSkippedPoint(c.p), c.skipped) << c.p;
        EXPECT_EQ(IsEmptyPoint(c.p), c.empty) << c.p;
    }
}

TEST(GridAddressing, IndexAndCellFollowTheBoardColumns) {
    // GridIndex is column plus columns times row: 3 + 7 * 2 = 17 and 2 + 5 * 3 = 17. GridCell
    // inverts this with the remainder and quotient by the column count.
    EXPECT_EQ(GridIndex(kLandscape, 3, 2), 17);
    EXPECT_EQ(GridIndex(kPortrait, 2, 3), 17);
    const GridCellPosition landscape = GridCell(kLandscape, 17);
    EXPECT_EQ(landscape.column, 3);
    EXPECT_EQ(landscape.row, 2);
    const GridCellPosition portrait = GridCell(kPortrait, 17);
    EXPECT_EQ(portrait.column, 2);
    EXPECT_EQ(portrait.row, 3);
    const CornerGrid g = PerfectGrid();
    EXPECT_EQ(GridPoint(g, kLandscape, 6, 4), cv::Point2f(130.f, 140.f));
    // An address outside the board gives (0, 0).
    EXPECT_EQ(GridPoint(g, kLandscape, 40, 40), cv::Point2f(0.f, 0.f));
}

TEST(MirrorGrid, MovesPointsWholeAndKeepsTheCount) {
    struct Case {
        BoardSize board;
        bool columns, rows;
        int from, to;
    };
    // On the 7 by 5 board, mirroring both ways sends (3, 0) to (3, 4), index 3 to 31, while the
    // centre 17 stays; columns alone send 0 to 6, and rows alone send 0 to 28. On the 5 by 7
    // board, columns send 0 to 4, and rows send (1, 0) to (1, 6), index 31.
    for (const Case& c : {Case{kLandscape, true, true, 0, 34}, Case{kLandscape, true, true, 3, 31},
                          Case{kLandscape, true, true, 17, 17}, Case{kLandscape, true, false, 0, 6},
                          Case{kLandscape, false, true, 0, 28}, Case{kPortrait, true, false, 0, 4},
                          Case{kPortrait, false, true, 1, 31}, Case{kLandscape, false, false, 5, 5}}) {
        CornerGrid g = PerfectGrid(c.board);
        const cv::Point2f moving = g.points[static_cast<size_t>(c.from)];
        MirrorGrid(g, c.board, c.columns, c.rows);
        EXPECT_EQ(g.points[static_cast<size_t>(c.to)], moving) << c.from << " -> " << c.to;
        // Mirroring moves whole points without changing their validity, so the count stays 35.
        EXPECT_EQ(g.count, 35);
    }
}

TEST(CheckGridOrder, AcceptsConsistentGridsAndRejectsTheRest) {
    EXPECT_TRUE(CheckGridOrder(PerfectGrid(), kLandscape));
    CornerGrid mirrored = PerfectGrid();
    MirrorGrid(mirrored, kLandscape, true, true);
    // A grid mirrored both ways still passes, so the board read from the opposite corner is
    // accepted too.
    EXPECT_TRUE(CheckGridOrder(mirrored, kLandscape));
    EXPECT_TRUE(CheckGridOrder(PerfectGrid(kPortrait), kPortrait));

    CornerGrid swapped = PerfectGrid();
    // Swapping neighbours 9 and 10 breaks the x order within row 1; swapping 2 and 9 further down
    // breaks the y order within column 2.
    std::swap(swapped.points[9], swapped.points[10]);
    EXPECT_FALSE(CheckGridOrder(swapped, kLandscape));

    CornerGrid columnSwapped = PerfectGrid();
    std::swap(columnSwapped.points[2], columnSwapped.points[9]);
    EXPECT_FALSE(CheckGridOrder(columnSwapped, kLandscape));

    CornerGrid few = PerfectGrid();
    few.count = 34;
    // Order is checked only on a full grid, so one missing corner is enough to fail.
    EXPECT_FALSE(CheckGridOrder(few, kLandscape));

    CornerGrid flat = PerfectGrid();
    flat.points[6].x = flat.points[0].x;  // x0 = xe
    EXPECT_FALSE(CheckGridOrder(flat, kLandscape));

    CornerGrid sameY = PerfectGrid();
    sameY.points[34].y = sameY.points[0].y;  // not increasing: every column must fall, and the last one rises
    EXPECT_FALSE(CheckGridOrder(sameY, kLandscape));

    // Ordered, but two corners 2 px apart.
    CornerGrid crowded;
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 7; ++i) {
            crowded.points[static_cast<size_t>(i + 7 * j)] = {10.f + 2.f * i, 10.f + 20.f * j};
        }
    }
    crowded.count = 35;
    // Order alone is not enough: columns only 2 px apart fail too.
    EXPECT_FALSE(CheckGridOrder(crowded, kLandscape));
}

TEST(HasNearDuplicates, UsesThreePixelsInBothDirections) {
    struct Case {
        float dx, dy;
        bool expected;
    };
    // The test is a box, not a circle: |dx| and |dy| both at most 3 count as near, including
    // exactly 3, while 3.5 on either axis does not.
    for (const Case& c : {Case{2.5f, 3.0f, true}, Case{3.5f, 0.f, false}, Case{0.f, 3.5f, false},
                          Case{-3.f, -3.f, true}, Case{0.f, 0.f, true}}) {
        // The untouched slots of a fresh grid never count as near one another, or the false cases
        // could not pass.
        CornerGrid g;
        g.points[4] = {50.f, 50.f};
        g.points[20] = {50.f + c.dx, 50.f + c.dy};
        EXPECT_EQ(HasNearDuplicates(g), c.expected) << c.dx << ", " << c.dy;
    }
    CornerGrid invalid;
    invalid.points[0] = {-50.f, 50.f};
    invalid.points[1] = {50.f, 50.f};
    invalid.points[35] = {50.f, 50.f};  // the spare slot is not looked at
    // Point 0 has a negative x and is not valid, and the copy of point 1 sits in the spare slot,
    // so no pair is found.
    EXPECT_FALSE(HasNearDuplicates(invalid));
}

CornerGrid MixedGrid() {
    // Holds three valid points among the first 35, at slots 1, 3 and 10, plus one of each other
    // kind and a spare-slot point. The count of 17 does not match, so the tests can see it
    // recomputed.
    CornerGrid g;
    g.points[0] = {0.f, 5.f};    // not valid
    g.points[1] = {5.f, 6.f};
    g.points[2] = {-1.f, -1.f};  // skipped
    g.points[3] = {7.f, 8.f};
    g.points[4] = {-9.f, 10.f};  // rejected
    g.points[10] = {11.f, 12.f};
    g.points[35] = {99.f, 99.f};  // spare slot
    g.count = 17;
    return g;
}

TEST(CountAndCompact, CountOnlyValidPointsAmongTheFirst35) {
    CornerGrid g = MixedGrid();
    // CountValid stores its result in count as well as returning it.
    EXPECT_EQ(CountValid(g), 3);
    EXPECT_EQ(g.count, 3);
    EXPECT_EQ(g.points[0], cv::Point2f(0.f, 5.f));  // counting moves nothing

    CornerGrid c = MixedGrid();
    // Compaction keeps the valid points in their order at the front and empties every later slot,
    // the spare slot included.
    CompactGrid(c);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.points[0], cv::Point2f(5.f, 6.f));
    EXPECT_EQ(c.points[1], cv::Point2f(7.f, 8.f));
    EXPECT_EQ(c.points[2], cv::Point2f(11.f, 12.f));
    for (size_t i = 3; i < c.points.size(); ++i) {
        EXPECT_TRUE(IsEmptyPoint(c.points[i])) << i;
    }
}

TEST(FindNearPoint, FindsTheFirstValidPointWithinTolerance) {
    CornerGrid g = MixedGrid();
    // The tolerance applies per axis: (8, 9) is 1 from (7, 8) on each axis, about 1.41 in a
    // straight line, and still matches slot 3. (11, 15.1) is 3.1 from (11, 12) in y and misses.
    EXPECT_EQ(FindNearPoint(g, {6.f, 7.f}, 3.f), 1);
    EXPECT_EQ(FindNearPoint(g, {8.f, 9.f}, 1.f), 3);
    EXPECT_EQ(FindNearPoint(g, {11.f, 15.1f}, 3.f), -1);
    EXPECT_EQ(FindNearPoint(g, {-9.f, 10.f}, 3.f), -1);   // point not valid
    EXPECT_EQ(FindNearPoint(g, {99.f, 99.f}, 1.f), -1);   // spare slot
    // With count 0 the search finds nothing, though valid points remain.
    g.count = 0;
    EXPECT_EQ(FindNearPoint(g, {6.f, 7.f}, 3.f), -1);
}

TEST(ComputeGridStats, GivesMeansDeviationsSpacingAndDirection) {
    CornerGrid g = PerfectGrid();
    // Column 2 becomes 50, 55, 50, 50, 50 in x, giving a mean of 51 and a mean absolute deviation
    // of (1 + 4 + 1 + 1 + 1) / 5 = 1.6.
    g.points[static_cast<size_t>(GridIndex(kLandscape, 2, 1))].x += 5.f;  // column 2: 50 x4 and 55
    const GridStats s = ComputeGridStats(g, kLandscape);
    EXPECT_FLOAT_EQ(s[0].x, 10.f);
    EXPECT_FLOAT_EQ(s[2].x, 51.f);
    EXPECT_FLOAT_EQ(s[kStatsDeviation + 2].x, (4 * 1.f + 4.f) / 5.f);
    EXPECT_FLOAT_EQ(s[kStatsDeviation + 0].x, 0.f);
    // Each slot holds a column mean in x and a row mean in y: row 4 sits at 200 - 15 * 4 = 140,
    // and slot 5 stays 0 because there is no row 5.
    EXPECT_FLOAT_EQ(s[4].y, 140.f);
    EXPECT_FLOAT_EQ(s[5].y, 0.f);  // only five rows
    // Neighbouring column differences 20, 21 (truncated from 21), 19 (from 19), 20, 20, 20.
    EXPECT_FLOAT_EQ(s[kStatsSpacing].x, 120.f / 6.f);
    // Row spacing is 15 as a magnitude, while the direction gives the sign: x grows with the
    // column (+1) and y falls with the row (-1).
    EXPECT_FLOAT_EQ(s[kStatsSpacing].y, 15.f);
    EXPECT_FLOAT_EQ(s[kStatsDirection].x, 1.f);
    EXPECT_FLOAT_EQ(s[kStatsDirection].y, -1.f);
}

TEST(ComputeGridStats, MarksEmptyLinesAndSkipsThemInTheSpacing) {
    CornerGrid g = PerfectGrid();
    // Column 1 is emptied on every row, so its mean and deviation are marked -1.
    for (int j = 0; j < 5; ++j) {
        g.points[static_cast<size_t>(GridIndex(kLandscape, 1, j))] = {0.f, 0.f};
    }
    g.points[0].x = 10.7f;  // column 0 mean 10.14: the difference to column 2 is not measured
    const GridStats s = ComputeGridStats(g, kLandscape);
    EXPECT_FLOAT_EQ(s[1].x, -1.f);
    EXPECT_FLOAT_EQ(s[kStatsDeviation + 1].x, -1.f);
    EXPECT_FLOAT_EQ(s[kStatsSpacing].x, 20.f);  // pairs (2,3) ... (5,6)

    // A fresh grid has no valid point, so every mean and the spacing read -1 and the direction
    // reads 0.
    const GridStats none = ComputeGridStats(CornerGrid{}, kLandscape);
    EXPECT_FLOAT_EQ(none[0].x, -1.f);
    EXPECT_FLOAT_EQ(none[kStatsSpacing].x, -1.f);
    EXPECT_FLOAT_EQ(none[kStatsDirection].x, 0.f);
    EXPECT_FLOAT_EQ(none[kStatsDirection].y, 0.f);
}

TEST(RejectOutliers, KeepsAPerfectGrid) {
    CornerGrid g = PerfectGrid();
    // A perfect grid gives 0 and keeps every point and the count.
    EXPECT_EQ(RejectOutliers(g, kLandscape), 0);
    EXPECT_EQ(g.count, 35);
    EXPECT_EQ(g.points[17], PerfectGrid().points[17]);
}

TEST(RejectOutliers, NegatesACornerFiveSpacingsAlongItsRow) {
    CornerGrid g = PerfectGrid();
    const size_t displaced = static_cast<size_t>(GridIndex(kLandscape, 3, 2));
    // Moves corner (3, 2) from x 70 to 170, five column spacings along its row.
    g.points[displaced].x += 5 * 20.f;
    EXPECT_GT(RejectOutliers(g, kLandscape), 0);
    // Rejection negates only x, giving (-170, 170), a rejected point by the sign convention, and
    // lowers the count by one; every other point is untouched.
    EXPECT_FLOAT_EQ(g.points[displaced].x, -170.f);
    EXPECT_FLOAT_EQ(g.points[displaced].y, 170.f);
    EXPECT_EQ(g.count, 34);
    for (size_t i = 0; i < 35; ++i) {
        if (i != displaced) {
            EXPECT_EQ(g.points[i], PerfectGrid().points[i]) << i;
        }
    }
}

TEST(RejectOutliers, RefusesAGridWithoutDirection) {
    CornerGrid empty;
    // With no valid point, or with a single column that gives no column direction, the result is
    // -1 and the points stay as they are.
    EXPECT_EQ(RejectOutliers(empty, kLandscape), -1);
    CornerGrid oneColumn;
    for (int j = 0; j < 5; ++j) {
        oneColumn.points[static_cast<size_t>(GridIndex(kLandscape, 3, j))] = {50.f, 10.f + 10.f * j};
    }
    EXPECT_EQ(RejectOutliers(oneColumn, kLandscape), -1);
    EXPECT_FLOAT_EQ(oneColumn.points[3].x, 50.f);
}

TEST(MergeIntoList, KeepsOnlyCornersNotSeenBefore) {
    // The second listed point has a negative x and is not a valid corner.
    CornerList list{{10.f, 10.f}, {-40.f, 40.f}};
    CornerGrid g;
    g.points[0] = {12.f, 13.f};  // within 3 of a listed corner
    g.points[1] = {40.f, 40.f};  // near an invalid listed point only: new
    g.points[2] = {0.f, 0.f};
    g.points[3] = {42.f, 43.f};  // near the corner just added
    g.points[4] = {80.f, 80.f};  // beyond the count
    g.count = 4;
    // (12, 13) is within 3 of (10, 10) and is dropped, and (40, 40) is added. (0, 0) is empty, and
    // (42, 43) is within 3 of the just-added (40, 40). (80, 80) lies past the count. The grid then
    // holds the new corner followed by the untouched one, with count 2.
    MergeIntoList(list, g);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], cv::Point2f(40.f, 40.f));
    EXPECT_EQ(g.count, 2);  // (40, 40) and the untouched (80, 80) past the count
    EXPECT_EQ(g.points[0], cv::Point2f(40.f, 40.f));
    EXPECT_EQ(g.points[1], cv::Point2f(80.f, 80.f));
}

}  // namespace
}  // namespace zp
