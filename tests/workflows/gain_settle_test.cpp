/*
 * Tests the pen workflow's settle gate, its hot spot list and its gain-finding steps, each on a
 * fresh PenFixture whose host, parameters and frame the calls read and change. The settle tests
 * set a countdown or a timer through SettleFrames or SettleAfterSensorChange, then call
 * PassSettleGate once per frame and count the frames it refuses. The hot spot tests feed
 * CollectHotSpots small threshold images through an identity camera-to-screen mapping. The gain
 * tests paint the frame, call StartGainFinding, then run GainStep frame by frame until it answers
 * something other than 1.
 */
#include <gtest/gtest.h>

#include "pen_fixture.h"
#include "vision/image_ops.h"
#include "workflows/gain_finding.h"
#include "workflows/hot_spots.h"
#include "workflows/settle.h"

namespace zp {
namespace {

using test::PenFixture;

// ---- Settling --------------------------------------------------------------------------------

struct SkipCase {
    int32_t chbSkips;
    int32_t framesSkipped;
};

class SettleFramesTest : public ::testing::TestWithParam<SkipCase> {};

// Each false answer from PassSettleGate is one frame skipped; the loop ends at the first frame
// allowed through.
TEST_P(SettleFramesTest, GateSkipsExactlyTheCountedFrames) {
    PenFixture f;
    f.param.chbSkips = GetParam().chbSkips;
    SettleFrames(f.host, f.param);
    int skipped = 0;
    while (!PassSettleGate(f.host)) ++skipped;
    EXPECT_EQ(skipped, GetParam().framesSkipped);
}

// Counts of 1 and 9 are kept as given, while 0, 10 and -3 each fall back to 6 frames.
INSTANTIATE_TEST_SUITE_P(ChbSkips, SettleFramesTest,
                         ::testing::Values(SkipCase{0, 6}, SkipCase{10, 6}, SkipCase{1, 1}, SkipCase{9, 9},
                                           SkipCase{-3, 6}));

// A range of 4 needs no timer: the step stops it, clears the waiting flag and counts down 4
// frames.
TEST(Settle, ShortRangeCountsFramesAndStopsTheTimer) {
    PenFixture f;
    f.param.alignStages[0].range = 4;
    f.host.settleWaiting = 1;
    SettleAfterSensorChange(f.host, f.param);
    EXPECT_EQ(f.host.timerStops, 1);
    EXPECT_EQ(f.host.settleWaiting.Load(), 0);
    EXPECT_EQ(f.host.settleCountdown.Load(), 4);
}

// A range of 500 starts a timer and raises the waiting flag, so the gate refuses frames until it
// drops; a second call while waiting starts no second timer.
TEST(Settle, LongRangeWaitsForTheTimerOrThirtyFramesWithoutIt) {
    PenFixture f;
    f.param.alignStages[0].range = 500;
    SettleAfterSensorChange(f.host, f.param);
    EXPECT_EQ(f.host.timerStarts, 1);
    EXPECT_EQ(f.host.settleWaiting.Load(), 1);
    EXPECT_FALSE(PassSettleGate(f.host));
    SettleAfterSensorChange(f.host, f.param);  // already waiting: no second timer
    EXPECT_EQ(f.host.timerStarts, 1);

    PenFixture g;
    g.param.alignStages[0].range = 500;
    // With no working timer the same range falls back to a countdown of 30 frames.
    g.host.timerWorks = false;
    SettleAfterSensorChange(g.host, g.param);
    EXPECT_EQ(g.host.settleWaiting.Load(), 0);
    EXPECT_EQ(g.host.settleCountdown.Load(), 30);
}

// In gain-finding mode the countdown comes from thresholdStages (7), not from alignStages (3).
TEST(Settle, GainFindingUsesTheThresholdTable) {
    PenFixture f;
    f.param.alignStages[0].range = 3;
    f.param.thresholdStages[0].range = 7;
    f.host.modes.ResetToGainFinding();
    SettleAfterSensorChange(f.host, f.param);
    EXPECT_EQ(f.host.settleCountdown.Load(), 7);
}

// A countdown below zero is set back to 0 and the frame passes at once.
TEST(Settle, NegativeCountdownIsClearedAndTheStepRuns) {
    PenFixture f;
    f.host.settleCountdown = -2;
    EXPECT_TRUE(PassSettleGate(f.host));
    EXPECT_EQ(f.host.settleCountdown.Load(), 0);
}

// ---- Hot spot list ---------------------------------------------------------------------------

const CameraToScreenFn kIdentity = [](cv::Point2f p) { return p; };
// Screen corners enclosing 16 pixels, so the hot spot ratio is the hot count over 16.
const std::array<cv::Point, 4> kSquare16{cv::Point(0, 0), cv::Point(4, 0), cv::Point(4, 4), cv::Point(0, 4)};

// A 40 x 40 threshold image at 60 with only the listed pixels at 255.
cv::Mat Threshold(std::initializer_list<cv::Point> hot) {
    cv::Mat t(40, 40, CV_8UC1, cv::Scalar(60));
    for (const cv::Point& p : hot) t.at<uint8_t>(p) = 255;
    return t;
}

TEST(HotSpotList, ThreeHotPixelsAreIgnored) {
    const HotSpotList list = CollectHotSpots(Threshold({{5, 5}, {6, 5}, {5, 6}}), {0, 0, 40, 40}, kIdentity,
                                             {40, 40}, kSquare16);
    EXPECT_TRUE(list.Empty());
}

TEST(HotSpotList, FourInASquareAreCounted) {
    const HotSpotList list = CollectHotSpots(Threshold({{5, 5}, {6, 5}, {5, 6}, {6, 6}}), {0, 0, 40, 40},
                                             kIdentity, {40, 40}, kSquare16);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.rect, cv::Rect(5, 5, 2, 2));
    // Four hot pixels over an area of 16 give 0.25, which TooManyHotSpots compares with a limit
    // given in percent.
    EXPECT_FLOAT_EQ(list.ratio, 0.25f);
    // Equal to the limit passes; the test is strict.
    EXPECT_FALSE(TooManyHotSpots(list, 25));
    EXPECT_TRUE(TooManyHotSpots(list, 24));
}

// A hot line one pixel thick is dropped in either direction, even when it runs 36 pixels long.
TEST(HotSpotList, AOnePixelHighLineIsIgnoredWhateverItsLength) {
    cv::Mat t(40, 40, CV_8UC1, cv::Scalar(60));
    t.row(7).colRange(2, 38).setTo(255);
    EXPECT_TRUE(CollectHotSpots(t, {0, 0, 40, 40}, kIdentity, {40, 40}, kSquare16).Empty());
    cv::Mat u(40, 40, CV_8UC1, cv::Scalar(60));
    u.col(7).rowRange(2, 38).setTo(255);
    EXPECT_TRUE(CollectHotSpots(u, {0, 0, 40, 40}, kIdentity, {40, 40}, kSquare16).Empty());
}

TEST(HotSpotList, PixelsMappedOffTheDesktopDoNotCount) {
    const cv::Mat t = Threshold({{5, 5}, {6, 5}, {5, 6}, {6, 6}, {30, 30}, {31, 30}, {30, 31}, {31, 31}});
    // With a 20 x 20 desktop and the identity mapping, the square at (30, 30) maps off the
    // desktop, leaving only the four pixels at (5, 5).
    const HotSpotList list = CollectHotSpots(t, {0, 0, 40, 40}, kIdentity, {20, 20}, kSquare16);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.rect, cv::Rect(5, 5, 2, 2));
}

// Four corners on one point enclose no area, so the ratio cannot be formed; the list is marked
// degenerate and is too many even against a limit of 100.
TEST(HotSpotList, AScreenWithoutAreaCountsAsTooManyInsteadOfDividingByZero) {
    const std::array<cv::Point, 4> flat{cv::Point(3, 3), cv::Point(3, 3), cv::Point(3, 3), cv::Point(3, 3)};
    const HotSpotList list = CollectHotSpots(Threshold({{5, 5}, {6, 5}, {5, 6}, {6, 6}}), {0, 0, 40, 40},
                                             kIdentity, {40, 40}, flat);
    EXPECT_EQ(list.count, 4);
    EXPECT_TRUE(list.degenerateScreen);
    EXPECT_TRUE(TooManyHotSpots(list, 100));
}

TEST(HotSpotList, BretschneiderByHand) {
    EXPECT_DOUBLE_EQ(QuadrilateralArea({0, 0}, {10, 0}, {10, 10}, {0, 10}), 100.0);
    // A trapezoid: parallel sides 10 and 6, height 4.
    EXPECT_NEAR(QuadrilateralArea({0, 0}, {10, 0}, {8, 4}, {2, 4}), 32.0, 1e-9);
    // Four points on one line enclose no area.
    EXPECT_DOUBLE_EQ(QuadrilateralArea({1, 1}, {5, 5}, {9, 9}, {3, 3}), 0.0);
}

// ---- Gain steps ------------------------------------------------------------------------------

class GainFindingTest : public ::testing::Test {
protected:
    // Runs frames until the step answers something other than "go on"; -1 after too many.
    int32_t RunUntilDecided(int limit = 100) {
        for (int i = 0; i < limit; ++i) {
            const int32_t step = f.host.modes.gainStep.Load();
            // A gainStep outside 1 to 3 before any decision answers -2.
            if (step < 1 || step > 3) return -2;
            const int32_t r = GainStep(f.ctx, f.st);
            ++frames;
            if (r != 1) return r;
        }
        return -1;
    }
    PenFixture f;
    int frames = 0;
};

TEST_F(GainFindingTest, PlacesTheRegionAndTheLightReferencesAroundTheScreen) {
    StartGainFinding(f.ctx, f.st);
    // margin 20 x (1024 / 320) = 60 plane pixels = 15 camera pixels, 10 = 2.5 at top and bottom.
    const EdgeRect& b = f.st.tracking.searchBounds;
    EXPECT_EQ(b.left, 17);
    EXPECT_EQ(b.top, 21);
    EXPECT_EQ(b.right, 303);
    EXPECT_EQ(b.bottom, 218);
    // The region is the bounds as a rectangle: 303 - 17 = 286 wide, 218 - 21 = 197 high.
    EXPECT_EQ(f.frame.trackingRoi, cv::Rect(17, 21, 286, 197));
    // Seen straight on, the corners are the bounds' extremes: every candidate, shifted outwards
    // by 2 pixels, falls outside them.
    EXPECT_EQ(f.st.tracking.light.count, 0);
    EXPECT_TRUE(f.host.overlayShown);
    EXPECT_TRUE(f.host.waitCursor);
    EXPECT_EQ(f.host.modes.gainStep.Load(), 1);
}

TEST_F(GainFindingTest, ASmallHotSpotIsReportedAndGainFindingSucceeds) {
    // A single 250 pixel on a background of 50 is the only hot spot.
    f.Paint(50);
    f.Spot({150, 100, 1, 1}, 250);
    StartGainFinding(f.ctx, f.st);
    EXPECT_EQ(RunUntilDecided(), kGainDone);
    EXPECT_EQ(frames, 2 + 1 + 21);  // darken, stage set, clear, 20 frames and the decision
    EXPECT_EQ(f.sensor.writes.front(), f.sensor.rangeMin);
    // Two dilations make the pixel a 5 x 5 square.
    EXPECT_EQ(f.st.gain.hotSpots.count, 25);
    // Each of the two dilations grows the pixel at (150, 100) by one on every side, giving 148 to
    // 152 and 98 to 102.
    EXPECT_EQ(f.st.gain.hotSpots.rect, cv::Rect(148, 98, 5, 5));
    EXPECT_EQ(f.host.warnings, std::vector<int32_t>{workflow_text::kSmallHotSpot});
    EXPECT_FALSE(f.host.waitCursor);
    // Inside the screen the threshold is the background plus the stage's gap; outside it stays at
    // 255 so nothing there counts as hot.
    EXPECT_EQ(f.frame.threshold.at<uint8_t>(50, 50), 50 + f.param.thresholdStages[1].thresGap);
    EXPECT_EQ(f.frame.threshold.at<uint8_t>(2, 2), 255);  // outside the screen
}

TEST_F(GainFindingTest, TooManyHotSpotsFailWithTheirMessage) {
    // A frame lit at 250 everywhere makes every screen pixel hot, so the step answers 0 and sets a
    // message instead of a warning.
    f.Paint(250);
    StartGainFinding(f.ctx, f.st);
    EXPECT_EQ(RunUntilDecided(), 0);
    EXPECT_EQ(f.host.lastMessageId.Load(), workflow_text::kTooManyHotSpots);
    EXPECT_TRUE(f.host.warnings.empty());
}

TEST_F(GainFindingTest, AClearScreenLeavesNoHotSpots) {
    // A frame at 40 leaves no pixel above the threshold and nothing to warn about.
    f.Paint(40);
    StartGainFinding(f.ctx, f.st);
    EXPECT_EQ(RunUntilDecided(), kGainDone);
    EXPECT_TRUE(f.st.gain.hotSpots.Empty());
    EXPECT_TRUE(f.host.warnings.empty());
}

}  // namespace
}  // namespace zp
