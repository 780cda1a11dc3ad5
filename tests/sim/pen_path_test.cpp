// The pen's scripted path: positions and lit times worked out by hand.
#include <cmath>

#include <gtest/gtest.h>

#include "sim/pen_path.h"
#include "sim/pointer_recorder.h"

namespace zp::sim {
namespace {

// Desktop size for every PenPath and PointerRecorder here. With a margin of 100, the grid's
// columns span 1024 - 200 = 824 px in two steps of 412, and its rows span 568 px in one step.
const cv::Size kDesktop(1024, 768);

// Gives 3 x 2 = 6 points. Each point is lit for dwell 1.0 s, then unlit for gap 0.5 s, so each
// point takes 1.5 s.
PenSegment Grid() {
    PenSegment s;
    s.kind = PenSegmentKind::Grid;
    s.columns = 3;
    s.rows = 2;
    s.margin = 100;
    s.dwell = 1.0;
    s.gap = 0.5;
    return s;
}

TEST(PenPath, GridVisitsEvenlySpacedPointsRowByRow) {
    PenPath p({Grid()}, kDesktop);
    EXPECT_DOUBLE_EQ(p.End(), 6 * 1.5);
    struct Expect {
        double t;
        bool on;
        double x, y;
    };
    // Columns at 100, 512, 924; rows at 100 and 668.
    const Expect expected[] = {{0.0, true, 100, 100},  {0.99, true, 100, 100}, {1.2, false, 100, 100},
                               {1.5, true, 512, 100},  {4.6, true, 100, 668},  {8.4, true, 924, 668},
                               {9.4, false, 924, 668}, {20.0, false, 924, 668}};
    // Each point gets a 1.5 s slot. At t = 4.6 the pen is in slot 3 (4.5 to 6 s), the first point
    // of row two, 0.1 s into its dwell. At t = 1.2 it is in slot 0's gap: unlit but still at that
    // point.
    for (const Expect& e : expected) {
        PenState s = p.At(e.t);
        EXPECT_EQ(s.on, e.on) << "t=" << e.t;
        EXPECT_DOUBLE_EQ(s.position.x, e.x) << "t=" << e.t;
        EXPECT_DOUBLE_EQ(s.position.y, e.y) << "t=" << e.t;
    }
}

TEST(PenPath, SegmentsFollowEachOtherUnlessGivenAStart) {
    PenSegment line;
    line.kind = PenSegmentKind::Line;
    line.from = {0, 0};
    line.to = {100, 50};
    line.duration = 2.0;
    PenSegment still;
    still.kind = PenSegmentKind::Still;
    still.from = {300, 300};
    still.duration = 1.0;
    PenSegment circle;
    circle.kind = PenSegmentKind::Circle;
    circle.start = 10.0;
    circle.centre = {500, 400};
    circle.radius = 100;
    circle.period = 4.0;
    circle.turns = 1.0;
    // The still point starts where the line ends, at 2 s. The circle's own start leaves the pen
    // unlit from 3 to 10 s. One turn of period 4 s then ends the path at 14 s, and the end time
    // itself is unlit.
    PenPath p({line, still, circle}, kDesktop);
    EXPECT_EQ(p.At(1.0).position, cv::Point2d(50, 25));
    EXPECT_TRUE(p.At(2.5).on);
    EXPECT_EQ(p.At(2.5).position, cv::Point2d(300, 300));
    EXPECT_FALSE(p.At(5.0).on);  // between the still point and the circle
    // One second of a 4 s period is a quarter turn.
    PenState quarter = p.At(11.0);
    EXPECT_TRUE(quarter.on);
    EXPECT_NEAR(quarter.position.x, 500, 1e-9);
    EXPECT_NEAR(quarter.position.y, 500, 1e-9);
    EXPECT_DOUBLE_EQ(p.End(), 14.0);
    EXPECT_FALSE(p.At(14.0).on);
}

TEST(PenPath, TimedPointsInterpolateAndLiftWhereTheySay) {
    PenSegment s;
    s.kind = PenSegmentKind::Points;
    s.start = 1.0;
    s.points = {{0.0, {0, 0}, true}, {1.0, {10, 20}, false}, {2.0, {30, 40}, true}, {3.0, {30, 40}, true}};
    // Point times count from the start at 1.0 s, so the points fall at 1, 2, 3 and 4 s. The on
    // flag of the earlier point holds until the next point, so 2 to 3 s is unlit.
    PenPath p({s}, kDesktop);
    EXPECT_FALSE(p.At(0.5).on);
    EXPECT_TRUE(p.At(1.5).on);
    EXPECT_EQ(p.At(1.5).position, cv::Point2d(5, 10));
    EXPECT_FALSE(p.At(2.5).on);
    EXPECT_TRUE(p.At(3.5).on);
    EXPECT_FALSE(p.At(4.0).on);
}

TEST(PointerRecorder, SummarisesTheErrorWhileThePenIsLit) {
    PenSegment still;
    still.kind = PenSegmentKind::Still;
    still.from = {100, 100};
    still.duration = 10.0;
    PointerRecorder r(PenPath({still}, kDesktop), kDesktop);
    // Errors 1 ... 20 px, then a move after the pen was lifted that does not count.
    for (int i = 1; i <= 20; ++i) r.RecordMove(i * 0.1, {100.0 + i, 100.0});
    r.RecordMove(12.0, {0, 0});
    // Errors 1 to 20 sum to 210, giving a mean of 210 / 20 = 10.5.
    PointerSummary s = r.Summarise();
    EXPECT_EQ(s.moves, 21u);
    EXPECT_EQ(s.measured, 20u);
    EXPECT_DOUBLE_EQ(s.mean, 10.5);
    EXPECT_DOUBLE_EQ(s.p95, 19.0);  // nearest rank: the 19th of 20
    EXPECT_DOUBLE_EQ(s.max, 20.0);
}

TEST(PointerRecorder, CountsNewPointerPlacesOnlyWhileTheLitPenStandsStill) {
    PenSegment line;
    line.kind = PenSegmentKind::Line;
    line.from = {100, 100};
    line.to = {200, 100};
    line.duration = 1.0;
    PenSegment still;
    still.kind = PenSegmentKind::Still;
    still.from = {200, 100};
    still.duration = 2.0;  // 1 s ... 3 s, then the pen is lifted
    PointerRecorder r(PenPath({line, still}, kDesktop), kDesktop);
    r.RecordMove(0.5, {150, 100});  // the pen moves
    r.RecordMove(1.2, {199, 100});  // arrives: the pen moved since the last move
    r.RecordMove(1.3, {199, 100});  // held: same place
    r.RecordMove(1.4, {200, 100});  // held, but the pointer moved: counts
    r.RecordMove(1.5, {200, 100});
    r.RecordMove(3.5, {0, 0});      // lifted: moves of an unlit pen never count
    r.RecordMove(3.6, {1, 1});
    EXPECT_EQ(r.Summarise().stillPenMoves, 1u);
}

TEST(PointerRecorder, AbsoluteUnitsSpanTheDesktop) {
    PenSegment still;
    still.kind = PenSegmentKind::Still;
    still.from = {512, 384};
    still.duration = 1.0;
    PointerRecorder r(PenPath({still}, kDesktop), kDesktop);
    // 32768 is half of the 65536-step range, so it lands at the desktop centre where the pen
    // stands.
    r.RecordAbsolute(0.5, 32768, 32768);
    auto moves = r.Moves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0].pointer.x, 512.0, 0.02);
    EXPECT_NEAR(moves[0].pointer.y, 384.0, 0.02);
    EXPECT_LT(r.Summarise().max, 0.03);
}

}  // namespace
}  // namespace zp::sim
