// The pen button's strokes, clicks and right clicks from a hand-made recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/stroke_summary.h"

namespace zp::sim {
namespace {

// The pen draws (100, 100) -> (200, 100) lit for one second, then is lifted.
PenPath OneLine() {
    PenSegment line;
    line.kind = PenSegmentKind::Line;
    line.start = 0.0;
    line.from = {100, 100};
    line.to = {200, 100};
    line.duration = 1.0;
    // The pen's segment on a 1024x768 screen.
    return PenPath({line}, {1024, 768});
}

// Collects pointer moves and button events for SummariseStrokes. Each button event also stores how
// many moves came before it, which places it within the move sequence.
class Recording {
public:
    void Move(double t, double x, double y) {
        PointerMove m;
        m.time = t;
        m.pointer = {x, y};
        moves.push_back(m);
    }
    void Button(double t, double x, double y, PointerButton b, bool down) {
        buttons.push_back({t, {x, y}, b, down, moves.size()});
    }
    void Click(double t, double x, double y, PointerButton b = PointerButton::Left) {
        Button(t, x, y, b, true);
        Button(t, x, y, b, false);
    }
    // Every summary is measured against OneLine's single segment.
    StrokeSummary Summary() const { return SummariseStrokes(moves, buttons, OneLine(), 0.4); }

    std::vector<PointerMove> moves;
    std::vector<PointerButtonEvent> buttons;
};

// Points (100,101), (150,102) and (200,100) lie 1, 2 and 0 px from y=100, giving a mean of 1. The
// release at 1.1 s, after the segment ends, still counts as a point of a matched stroke.
TEST(StrokeSummary, AStrokesErrorIsTheMeanDistanceOfItsPointsFromThePensPath) {
    Recording r;
    r.Button(0.1, 100, 101, PointerButton::Left, true);
    r.Move(0.5, 150, 102);
    r.Button(1.1, 200, 100, PointerButton::Left, false);  // after the light went out
    const StrokeSummary s = r.Summary();
    ASSERT_EQ(s.strokes.size(), 1u);
    EXPECT_TRUE(s.strokes[0].matched);
    EXPECT_EQ(s.strokes[0].points, 3u);
    EXPECT_NEAR(s.strokes[0].meanError, (1.0 + 2.0 + 0.0) / 3.0, 1e-9);
    EXPECT_NEAR(s.maxMeanError, 1.0, 1e-9);
    EXPECT_EQ(s.clicks, 0);
}

// The press and release of each click share one time with no moves between them, so none forms a
// stroke. Of the five left clicks, only 2.0 and 2.3 pair. 2.5 and 3.0 are 0.5 s apart, and 3.2 is
// 3 px from 3.0. The right click is counted on its own.
TEST(StrokeSummary, ClicksPairIntoDoubleClicksOnlyOnOnePointAndInTime) {
    Recording r;
    r.Click(2.0, 300, 300);
    r.Click(2.3, 300, 300);    // pairs with the first
    r.Click(2.5, 300, 300);    // starts a new pair...
    r.Click(3.0, 300, 300);    // ...too late for it
    r.Click(3.2, 303, 300);    // too far
    r.Click(4.0, 500, 500, PointerButton::Right);
    const StrokeSummary s = r.Summary();
    EXPECT_TRUE(s.strokes.empty());
    EXPECT_EQ(s.clicks, 5);
    EXPECT_EQ(s.doubleClicks, 1);
    EXPECT_EQ(s.rightClicks, 1);
    EXPECT_EQ(s.unreleased, 0);
}

// Stroke 1 runs along y=104, 4 px from the path at each point, so its mean of 4 exceeds 3. The
// stroke count of 2 matches, so it produces no failure. The failures must appear in this order.
TEST(StrokeSummary, ExpectationsNameWhatDiffers) {
    Recording r;
    r.Button(0.1, 100, 104, PointerButton::Left, true);
    r.Move(0.5, 150, 104);
    r.Button(0.9, 190, 104, PointerButton::Left, false);
    r.Button(10.0, 300, 300, PointerButton::Left, true);  // with the pen unlit
    r.Move(10.1, 310, 300);
    r.Button(10.2, 320, 300, PointerButton::Left, false);
    r.Button(12.0, 400, 400, PointerButton::Left, true);  // never released
    Expectations e;
    e.strokes = 2;
    e.rightClicks = 1;
    e.maxStrokeError = 3.0;
    std::vector<std::string> failures;
    CheckStrokeExpectations(e, r.Summary(), failures);
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "right_clicks: 0, not 1",
                            "stroke_error_max: stroke 1 is 4.00 px from the pen's path, above 3.00",
                            "stroke_error_max: stroke 2 was made while the pen was not lit",
                            "buttons: 1 press(es) never released"}));
}

// Default expectations against an empty recording must produce no failures, and the summary must
// report nothing.
TEST(StrokeSummary, ARunWithoutButtonsExpectsNothingAndFailsNothing) {
    std::vector<std::string> failures;
    CheckStrokeExpectations(Expectations{}, Recording{}.Summary(), failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(Recording{}.Summary().Any());
}

}  // namespace
}  // namespace zp::sim
