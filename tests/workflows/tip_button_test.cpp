// The pen's light as its button: spot sequences and the button events they must give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workflows/tip_button.h"

namespace zp {
namespace {

// One frame (or a forced release) of a sequence; frames are 33 ms apart unless `gapMs` says.
struct Step {
    // Spot feeds a point, None a dark frame, and Force a forced release without a point.
    enum Kind { Spot, None, Force } kind;
    cv::Point2f point{};
    // Added to the clock before the step runs, so it is the time since the previous step.
    int64_t gapMs = 33;
};

Step S(float x, float y, int64_t gapMs = 33) { return {Step::Spot, {x, y}, gapMs}; }
Step N(int64_t gapMs = 33) { return {Step::None, {}, gapMs}; }
// A gap of 0 keeps the clock where the previous frame left it; ForceRelease is not given the time.
Step F() { return {Step::Force, {}, 0}; }
// `count` frames with the spot at one point.
std::vector<Step> Hold(float x, float y, int count) { return std::vector<Step>(count, S(x, y)); }

TipEvent Move(float x, float y) { return {TipEvent::Move, PointerButton::Left, {x, y}}; }
TipEvent Down(float x, float y) { return {TipEvent::Press, PointerButton::Left, {x, y}}; }
TipEvent Up(float x, float y) { return {TipEvent::Release, PointerButton::Left, {x, y}}; }
TipEvent RightDown(float x, float y) { return {TipEvent::Press, PointerButton::Right, {x, y}}; }
TipEvent RightUp(float x, float y) { return {TipEvent::Release, PointerButton::Right, {x, y}}; }

std::string Describe(const TipEvent& e) {
    // Events become strings so a mismatch prints readably. std::to_string writes floats with six
    // decimals, e.g. "press left (100.000000, 100.000000)".
    const char* kind = e.kind == TipEvent::Move ? "move" : e.kind == TipEvent::Press ? "press" : "release";
    // Moves carry no button word, because RunSequence and the expectations do not compare a button
    // on moves.
    const char* button = e.kind == TipEvent::Move ? "" : e.button == PointerButton::Left ? " left" : " right";
    return std::string(kind) + button + " (" + std::to_string(e.point.x) + ", " + std::to_string(e.point.y) + ")";
}

struct TipCase {
    const char* name;
    // Runs are fed one after another as a single sequence; the split is only for reading, and it
    // lets kLift and Hold be reused.
    std::vector<std::vector<Step>> steps;  // runs of steps, joined
    std::vector<TipEvent> expected;
    bool buttonsOnly = false;  // compare presses and releases only
    // Copied into rightClickMs; the one case that passes 0 expects no right click from a long
    // still hold.
    int32_t rightClickMs = 1000;
};

std::vector<std::string> RunSequence(const TipCase& c) {
    TipButtonSettings settings;
    settings.enabled = true;
    settings.rightClickMs = c.rightClickMs;
    // Fixed for every case, so the double-click cases place their second taps just inside or
    // outside 400 ms and 8 px.
    settings.doubleClickMs = 400;
    settings.doubleClickDistance = 8.0f;
    TipButton tip(settings);
    // The gap is added before each step, so the first frame comes at 10033.
    int64_t now = 10000;
    std::vector<std::string> got;
    for (const std::vector<Step>& run : c.steps) {
        for (const Step& step : run) {
            now += step.gapMs;
            // Each step makes exactly one call on the tip button, and every event returned is kept
            // in the order given.
            const TipEvents events = step.kind == Step::Spot   ? tip.Spot(step.point, now)
                                     : step.kind == Step::None ? tip.NoSpot(now)
                                                               : tip.ForceRelease();
            for (const TipEvent& e : events) {
                // With buttonsOnly set, moves are dropped so only presses and releases are
                // compared.
                if (!c.buttonsOnly || e.kind != TipEvent::Move) got.push_back(Describe(e));
            }
        }
    }
    return got;
}

class TipButtonSequence : public ::testing::TestWithParam<TipCase> {};

TEST_P(TipButtonSequence, GivesTheseEvents) {
    const TipCase& c = GetParam();
    std::vector<std::string> expected;
    // The expected events go through Describe too, so both sides compare as the same strings.
    for (const TipEvent& e : c.expected) expected.push_back(Describe(e));
    EXPECT_EQ(RunSequence(c), expected);
}

// Three dark frames 33 ms apart: a held button is let up, or an armed tap clicked, on the third.
const std::vector<Step> kLift = {N(), N(), N()};

// Worked traces. In TwoFramesArm, the second lit frame presses at its own point (101, 100), two
// dark frames change nothing, and the third releases. In the still-hold right click, the gaps 500,
// 499 and 1 after the arming frame add up to exactly rightClickMs = 1000, and points within a
// pixel count as still. For double-clicks, (104, 103) is 5 px from (100, 100), under the 8 px
// limit. (110, 100) is 10 px away, over it, and a gap of 400 takes the second tap past
// doubleClickMs = 400. A forced release with nothing held sends nothing, and a second one sends
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TipButtonSequence,
    ::testing::Values(
        // Debounce.
        TipCase{"OneFrameOfLightPressesNothing", {{S(100, 100)}, kLift}, {Move(100, 100)}},
        TipCase{"TwoFramesArmATapThatClicksAfterThreeDark",
                {{S(100, 100), S(101, 100)}, {N(), N()}, {N()}},
                {Move(100, 100), Move(101, 100), Down(101, 100), Up(101, 100)}},
        TipCase{"TwoDarkFramesReleaseNothing",
                {{S(100, 100), S(100, 100), S(120, 100)}, {N(), N()}, {S(130, 100)}, kLift},
                {Move(100, 100), Move(100, 100), Down(100, 100), Move(120, 100), Move(130, 100), Up(130, 100)}},
        TipCase{"ABrokenFirstFrameStartsTheCountAgain",
                {{S(100, 100), N(), S(100, 100)}, kLift},
                {Move(100, 100), Move(100, 100)}},
        // Drags.
        TipCase{"AStrokeDragsFromWhereItArmed",
                {{S(100, 100), S(102, 100), S(110, 100), S(120, 105)}, kLift},
                {Move(100, 100), Move(102, 100), Down(102, 100), Move(110, 100), Move(120, 105), Up(120, 105)}},
        TipCase{"AStillPenRestsWhileArmed",
                {{S(100, 100), S(100, 100), S(102, 101), S(99, 98)}},
                {Move(100, 100), Move(100, 100)}},
        // Right click.
        TipCase{"AStillHoldOfASecondRightClicksInsteadOfClicking",
                {{S(200, 200), S(200, 200)}, {S(201, 200, 500), S(200, 201, 499)}, {S(200, 200, 1)}, kLift},
                {RightDown(200, 200), RightUp(200, 200)},
                true},
        TipCase{"AfterTheRightClickTheHoldDragsNothing",
                {{S(200, 200), S(200, 200), S(200, 200, 1000)}, {S(260, 200), S(300, 200)}, kLift},
                {RightDown(200, 200), RightUp(200, 200)},
                true},
        TipCase{"ARightClickHoldOfZeroPressesAtOnceAndTrembleDragsNothing",
                {{S(100, 100), S(100, 100)}, {S(102, 101)}, Hold(101, 100, 40), kLift},
                {Move(100, 100), Move(100, 100), Down(100, 100), Up(100, 100)},
                false,
                0},
        // Double-clicks.
        TipCase{"ASecondTapSoonAndNearLandsOnTheFirst",
                {{S(100, 100), S(100, 100)}, kLift, {S(104, 103), S(104, 103)}, kLift},
                {Down(100, 100), Up(100, 100), Down(100, 100), Up(100, 100)},
                true},
        TipCase{"ASecondTapTooLateStaysWhereItIs",
                {{S(100, 100), S(100, 100)}, kLift, {S(104, 103, 400), S(104, 103)}, kLift},
                {Down(100, 100), Up(100, 100), Down(104, 103), Up(104, 103)},
                true},
        TipCase{"ASecondTapTooFarStaysWhereItIs",
                {{S(100, 100), S(100, 100)}, kLift, {S(110, 100), S(110, 100)}, kLift},
                {Down(100, 100), Up(100, 100), Down(110, 100), Up(110, 100)},
                true},
        // Forced release: every way out of tracking.
        TipCase{"AForcedReleaseLetsAHeldButtonUpAtTheLastPoint",
                {{S(100, 100), S(100, 100), S(120, 100), S(130, 100)}, {F()}, kLift},
                {Down(100, 100), Up(130, 100)},
                true},
        TipCase{"AfterAForcedReleaseTheLitPenPressesNothingUntilLifted",
                {{S(100, 100), S(100, 100), S(120, 100)}, {F()}, Hold(140, 100, 10), kLift,
                 {S(300, 300), S(300, 300), S(320, 300)}, kLift},
                {Down(100, 100), Up(120, 100), Down(300, 300), Up(320, 300)},
                true},
        TipCase{"AForcedReleaseDropsAnArmedPress",
                {{S(100, 100), S(100, 100)}, {F()}, kLift},
                {Move(100, 100), Move(100, 100)}},
        TipCase{"AForcedReleaseWithTheButtonUpSendsNothing", {{F()}, kLift}, {}},
        TipCase{"TwoForcedReleasesReleaseOnce",
                {{S(100, 100), S(100, 100), S(120, 100)}, {F(), F()}},
                {Down(100, 100), Up(120, 100)},
                true}),
    [](const ::testing::TestParamInfo<TipCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp
