#include <gtest/gtest.h>

#include "pen_fixture.h"
#include "vision/dot_grid.h"
#include "workflows/manual_alignment.h"

namespace zp {
namespace {

using test::PenFixture;

// Manual alignment asking for dots: the spot threshold is flat and no settle wait is running.
class ManualDotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.host.modes.ResetToManualAlign();
        StartManualAlignment(f.ctx, f.st);
        f.host.modes.manualStep = 5;
        f.frame.trackingRoi = f.frame.alignmentRoi;
        f.FlatThreshold(60);
        f.st.tracking.searchBounds = {0, 0, 320, 240};
        ResetDots(f.st.manual.dots);
        NextDot(f.st.manual.dots);
        f.Paint(0);
    }
    int32_t Frame() { return ManualStep(f.ctx, f.st); }
    // Press at a spot whose rectangle centre is (x, y); one frame sees it.
    int32_t TouchAt(int x, int y) {
        f.Paint(0);
        f.Spot({x - 3, y - 3, 7, 7}, 255);
        ManualInput(f.ctx, f.st, kMsgButtonDown);
        return Frame();
    }
    PenFixture f;
};

TEST_F(ManualDotsTest, PressAndReleaseBeforeAnySpotGivesTheDotUpNextFrame) {
    ManualInput(f.ctx, f.st, kMsgButtonDown);
    ManualInput(f.ctx, f.st, kMsgButtonUp);
    EXPECT_EQ(Frame(), kManualGoOn);
    EXPECT_EQ(f.st.manual.dots.skippedCount, 1);
    EXPECT_EQ(f.st.manual.inputState.load(), kInputNone);
}

TEST_F(ManualDotsTest, HeldPressWithoutSpotGivesUpAfterNinetyFrames) {
    ManualInput(f.ctx, f.st, kMsgButtonDown);
    for (int i = 0; i < 90; ++i) {
        ASSERT_EQ(Frame(), kManualGoOn);
        ASSERT_EQ(f.st.manual.dots.skippedCount, 0) << "frame " << i + 1;
    }
    EXPECT_EQ(Frame(), kManualGoOn);  // the 91st spotless frame
    EXPECT_EQ(f.st.manual.dots.skippedCount, 1);
    EXPECT_EQ(f.st.manual.noSpotFrames, 0);
}

TEST_F(ManualDotsTest, NineValidDotsFinishTheInput) {
    const int xs[3] = {60, 160, 260};
    const int ys[3] = {50, 120, 190};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) ASSERT_EQ(TouchAt(xs[i], ys[j]), kManualGoOn);
    }
    EXPECT_EQ(f.host.notices, std::vector<int32_t>{workflow_text::kAllDotsDone});
    EXPECT_EQ(f.host.modes.manualStep.Load(), 6);
    EXPECT_EQ(f.st.manual.dots.validCount, 9);
    // The dot's camera point is the middle pixel of the 7 x 7 spot, where tracking's centroid puts
    // the same spot.
    EXPECT_EQ(f.st.manual.dots.grid.points[0], cv::Point2f(60.0f, 50.0f));
}

TEST_F(ManualDotsTest, SevenValidAndTwoLostAskWhetherToRedo) {
    f.host.answers = {false};  // No: finish with seven
    const int xs[3] = {60, 160, 260};
    const int ys[3] = {50, 120, 190};
    int32_t last = kManualGoOn;
    for (int k = 0; k < 9; ++k) {
        if (k == 2 || k == 5) {
            ManualInput(f.ctx, f.st, kMsgButtonDown);
            ManualInput(f.ctx, f.st, kMsgButtonUp);
            f.Paint(0);
            last = Frame();
        } else {
            last = TouchAt(xs[k % 3], ys[k / 3]);
        }
    }
    // Lost dots come round again: two more spotless tries end the input.
    EXPECT_EQ(f.st.manual.dots.validCount, 7);
    for (int k = 0; k < 2 && f.host.questions.empty(); ++k) {
        ManualInput(f.ctx, f.st, kMsgButtonDown);
        ManualInput(f.ctx, f.st, kMsgButtonUp);
        f.Paint(0);
        last = Frame();
    }
    EXPECT_EQ(f.host.questions, std::vector<int32_t>{workflow_text::kSomeDotsLost});
    EXPECT_EQ(last, kManualGoOn);
    EXPECT_EQ(f.host.modes.manualStep.Load(), 6);
}

TEST_F(ManualDotsTest, PressingOnATakenDotOnlyRepaints) {
    ASSERT_EQ(TouchAt(60, 50), kManualGoOn);
    const int32_t current = f.st.manual.dots.current;
    EXPECT_EQ(TouchAt(62, 52), kManualGoOn);
    EXPECT_EQ(f.st.manual.dots.current, current);
    EXPECT_EQ(f.st.manual.dots.validCount, 1);
}

TEST_F(ManualDotsTest, HotSpotCheckPassesOnTheTwentySecondSpotlessFrame) {
    ASSERT_TRUE(StartHotSpotCheck(f.ctx, f.st));
    for (int i = 0; i < 21; ++i) ASSERT_EQ(Frame(), kManualGoOn) << "frame " << i + 1;
    EXPECT_TRUE(f.host.notices.empty());
    EXPECT_EQ(Frame(), kManualRestart);
    EXPECT_EQ(f.host.notices, std::vector<int32_t>{workflow_text::kNoHotSpot});
}

TEST_F(ManualDotsTest, HotSpotCheckAsksWhenAnySpotIsSeen) {
    ASSERT_TRUE(StartHotSpotCheck(f.ctx, f.st));
    f.Spot({100, 100, 7, 7}, 255);
    f.host.answers = {true};
    EXPECT_EQ(Frame(), kManualRestart);
    EXPECT_EQ(f.host.questions, std::vector<int32_t>{workflow_text::kHotSpotFound});
    f.host.modes.manualStep = 7;
    EXPECT_EQ(Frame(), kManualQuit);  // No closes the application
}

TEST_F(ManualDotsTest, HotSpotCheckOutsideTheDotStepOnlyBeeps) {
    f.host.modes.manualStep = 1;
    EXPECT_FALSE(StartHotSpotCheck(f.ctx, f.st));
    EXPECT_EQ(f.host.beeps, 1);
    EXPECT_EQ(f.host.modes.manualStep.Load(), 1);
}

TEST(ManualAlignment, FirstPressPreparesTheThresholdWithTheWaitCursor) {
    PenFixture f;
    f.host.modes.ResetToManualAlign();
    StartManualAlignment(f.ctx, f.st);
    EXPECT_EQ(f.st.align.minCorners, 6);
    EXPECT_EQ(f.st.align.fewPointsModel, 1);
    ManualInput(f.ctx, f.st, kMsgButtonDown);
    EXPECT_EQ(f.host.modes.manualStep.Load(), 2);
    EXPECT_TRUE(f.host.waitCursor);
    EXPECT_TRUE(f.host.overlayShown);
    f.Paint(30);
    int frames = 0;
    while (f.host.modes.manualStep.Load() != 5 && frames < 100) {
        ManualStep(f.ctx, f.st);
        ++frames;
    }
    EXPECT_EQ(frames, 2 + 21);  // stage set, clear, 20 frames and the threshold
    EXPECT_FALSE(f.host.waitCursor);
    EXPECT_FALSE(f.host.overlayShown);
    EXPECT_EQ(f.host.activations, 1);
    EXPECT_EQ(f.st.manual.dots.current, kDotOrder[0]);
    EXPECT_EQ(f.frame.threshold.at<uint8_t>(100, 100), 30 + f.param.thresholdStages[1].thresGap);
}

// The dots sit on the board's nodes: a start lays the board out for the work area of the
// moment, with the layout values the pattern keeps, and reads the desktop size again.
TEST(ManualAlignment, StartLaysTheBoardOutForTheWorkAreaOfTheMoment) {
    PenFixture f;
    f.pattern.Layout(LayoutValues{10, 5, 60, 60, 0}, f.host.PatternMetrics());
    f.host.desktop = {800, 600};  // work area 800 x 600, line height 16, no frame metrics
    f.host.modes.ResetToManualAlign();
    StartManualAlignment(f.ctx, f.st);
    // Cells 780 / 8 = 97 wide and (590 - 48) / 6 = 90 high, at 60 %: 58 x 54. The 464 x 324
    // board centred at (400, 319) gives (168, 157), moved by 10 % of 800 and 5 % of 600.
    EXPECT_EQ(f.pattern.NodePosition(0, 0), cv::Point(248, 187));
    EXPECT_EQ(f.pattern.NodePosition(1, 1), cv::Point(306, 241));
    EXPECT_EQ(f.aspect.desktopWidth, 800);
    EXPECT_EQ(f.aspect.desktopHeight, 600);
}

}  // namespace
}  // namespace zp
