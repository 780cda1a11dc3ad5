// Mode switches on the main thread and the first mode decision after start-up.
#include <gtest/gtest.h>

#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using EnterMode = AppHarness;

// After StartRunning the first mode decision has been made: auto alignment waits at step 1, its
// workflow has started once, auto exposure is on, the sensor has had its initial setup once, and
// both frame gates are open.
TEST_F(EnterMode, StartUpWaitsInAutoAlignmentWithTheModeInTheTitle) {
    StartRunning();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(app_->Modes().autoStep.Load(), 1);
    // The title is the fixed prefix plus "text" and 20000 added to the mode, following the same
    // rule checked for every target below.
    EXPECT_EQ(desktop_.title, "Pennix 100 - text20005");
    EXPECT_TRUE(desktop_.topmost);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
    EXPECT_EQ(app_->Gates().painting.Load(), 0);
    EXPECT_TRUE(sensor_.autoExposure.load());
    EXPECT_EQ(workflows_.autoStarts.load(), 1);
    EXPECT_EQ(sensor_.initialSettings.load(), 1);
    EXPECT_FALSE(app_->MouseGuard().Applied());
}

// One row per target: the mode that must result, the pattern kind the workflows must receive,
// whether the sensor must run auto exposure, and whether the pointer guard must be applied.
struct TargetCase {
    int32_t target;
    int32_t expectedMode;
    int32_t patternKind;
    bool autoExposure;
    bool mouseApplied;
};

class EnterModeTargets : public AppHarness, public ::testing::WithParamInterface<TargetCase> {};

// Starts from idle with alignment and gain both found, so every target is allowed. The pattern is
// set to (2, 0) first, so the test can see EnterMode replace it with the target's kind and the
// whole-screen corner index.
TEST_P(EnterModeTargets, StartsTheWorkflowAndPresentsIt) {
    const TargetCase c = GetParam();
    workflows_.hotSpotsEmpty = false;
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().aligned = 1;
    app_->Modes().gainFound = 1;
    workflows_.SetPattern(2, 0);
    // The park count is taken after ForceMode, so exactly one park, the one done by EnterMode, is
    // expected.
    const int parks = workflows_.parks.load();

    app_->EnterMode(c.target);

    EXPECT_EQ(app_->Modes().mode.Load(), c.expectedMode);
    EXPECT_EQ(workflows_.patternKind.load(), c.patternKind);
    EXPECT_EQ(workflows_.cornerIndex.load(), kCornerIndexWhole);
    EXPECT_EQ(sensor_.autoExposure.load(), c.autoExposure);
    EXPECT_EQ(app_->MouseGuard().Applied(), c.mouseApplied);
    EXPECT_EQ(workflows_.parks.load(), parks + 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
    // For example, expected mode 7 gives "text20007".
    EXPECT_EQ(desktop_.title, "Pennix 100 - text" + std::to_string(20000 + c.expectedMode));
    // Tracking is the only mode that leaves the window not topmost.
    EXPECT_EQ(desktop_.topmost, c.expectedMode != ModeTrack);
    EXPECT_FALSE(desktop_.overlayVisible.load());
}

// Traced rows: target 7 alone sets pattern kind 1, targets 5 and 6 alone turn auto exposure on,
// and target 8 alone applies the pointer guard. Target 9 ends in mode 0 with the title
// "text20000".
INSTANTIATE_TEST_SUITE_P(EachTarget, EnterModeTargets,
                         ::testing::Values(TargetCase{4, 4, 0, false, false},
                                           TargetCase{5, 5, 0, true, false},
                                           TargetCase{6, 6, 0, true, false},
                                           TargetCase{7, 7, 1, false, false},
                                           TargetCase{8, 8, 0, false, true},
                                           TargetCase{9, 0, 0, false, false}));

// ForceMode puts manual alignment at step 5, so the test can see that re-entering the same mode
// resets it to step 0 and starts its workflow again. Auto alignment resets to step 1 instead, and
// its start count reaches 2 because start-up already started it once.
TEST_F(EnterMode, StepsOfEachWorkflowStartFresh) {
    StartRunning();
    ForceMode(ModeManualAlign, 5);
    app_->EnterMode(ModeManualAlign);
    EXPECT_EQ(app_->Modes().manualStep.Load(), 0);
    EXPECT_EQ(workflows_.manualStarts.load(), 1);
    app_->EnterMode(ModeAutoAlign);
    EXPECT_EQ(app_->Modes().autoStep.Load(), 1);
    EXPECT_EQ(workflows_.autoStarts.load(), 2);
}

// Asking for tracking while already tracking starts no new workflow and writes no pointer
// settings. It only restores a minimised window and activates it once.
TEST_F(EnterMode, TrackingWhileTrackingOnlyBringsTheWindowBack) {
    workflows_.hotSpotsEmpty = false;
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().gainFound = 1;
    app_->EnterMode(ModeTrack);
    ASSERT_TRUE(app_->MouseGuard().Applied());
    const int activations = desktop_.activations;
    const int mouseWrites = static_cast<int>(desktop_.mouseWrites.size());
    desktop_.minimized = true;

    app_->EnterMode(ModeTrack);

    EXPECT_EQ(workflows_.trackStarts.load(), 1);
    EXPECT_FALSE(desktop_.minimized.load());  // restored, maximised
    EXPECT_EQ(desktop_.activations, activations + 1);
    EXPECT_TRUE(app_->MouseGuard().Applied());
    EXPECT_EQ(static_cast<int>(desktop_.mouseWrites.size()), mouseWrites);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);

    // Visible already: a synchronous repaint instead.
    const int repaints = desktop_.repaints.load();
    // When the window is already visible, the same request causes exactly one synchronous repaint.
    app_->EnterMode(ModeTrack);
    EXPECT_EQ(desktop_.repaints.load(), repaints + 1);
}

// Gain finding requires alignment. Here it is refused with a single plain warning 20209, no gain
// workflow starts, and the frame gate stays open.
TEST_F(EnterMode, GainFindingWithoutAlignmentShowsTheNoticeAndStays) {
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().aligned = 0;
    messages_.Clear();
    app_->EnterMode(ModeFindGain);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeIdle);
    EXPECT_EQ(messages_.All(), (std::vector<FakeMessages::Shown>{{"plainWarning", 20209, ""}}));
    EXPECT_EQ(workflows_.gainStarts.load(), 0);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
}

// defaultAlignManual decides which alignment DefaultAlignment enters. The option is read from the
// live records on each call, since changing it without a restart switches the result.
TEST_F(EnterMode, DefaultAlignmentFollowsTheOption) {
    OptionRecord options;
    options.introDontAsk = 1;
    options.gainDontAsk = 1;
    options.defaultAlignManual = 1;
    StoreOptions(options);
    StartRunning();
    ForceMode(ModeIdle);
    app_->EnterMode(DefaultAlignment);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeManualAlign);

    app_->Records().options.defaultAlignManual = 0;
    app_->EnterMode(DefaultAlignment);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
}

// After StartApp alone the mode is still ModeStarting, and EnterMode then changes nothing and
// starts no workflow.
TEST_F(EnterMode, IgnoredBeforeStartUpFinished) {
    ASSERT_TRUE(StartApp());
    app_->EnterMode(ModeAutoAlign);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeStarting);
    EXPECT_EQ(workflows_.autoStarts.load(), 0);
}

// With no hot spots the window is minimised at once, while the timed notice 20206 appears only
// after queued requests are pumped.
TEST_F(EnterMode, TrackingWithoutHotSpotsMinimisesAndAnnouncesItself) {
    workflows_.hotSpotsEmpty = true;
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().gainFound = 1;
    messages_.Clear();
    app_->EnterMode(ModeTrack);
    EXPECT_TRUE(desktop_.minimized.load());
    Pump();
    EXPECT_EQ(messages_.All(), (std::vector<FakeMessages::Shown>{{"timedInfo", 20206, ""}}));
}

// With hot spots the window stays up and no tracking notice request is posted.
TEST_F(EnterMode, TrackingWithHotSpotsKeepsTheScreenVisible) {
    workflows_.hotSpotsEmpty = false;
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().gainFound = 1;
    app_->EnterMode(ModeTrack);
    EXPECT_FALSE(desktop_.minimized.load());
    EXPECT_FALSE(Posted(ReqTrackingNotice, ModeTrack));
}

// The onStart hook delivers a frame in the middle of EnterMode. Neither the sensor binding count
// nor the step count moves, so frames stay gated for the whole switch.
TEST_F(EnterMode, AFrameArrivingDuringTheSwitchIsDropped) {
    StartRunning();
    ForceMode(ModeIdle);
    const int bound = sensor_.boundFrames.load();
    workflows_.onStart = [this] { Frame(); };
    app_->EnterMode(ModeAutoAlign);
    workflows_.onStart = nullptr;
    EXPECT_EQ(sensor_.boundFrames.load(), bound);
    EXPECT_EQ(workflows_.autoSteps.load(), 0);
    // Once the switch is done frames reach the step again.
    Frame();
    EXPECT_EQ(workflows_.autoSteps.load(), 1);
}

// A frame delivered from inside RepaintNow's repaint is dropped by the painting gate, and that
// gate is back to 0 once the repaint returns.
TEST_F(EnterMode, AFrameDuringASynchronousRepaintIsDropped) {
    StartRunning();
    desktop_.onRepaint = [this] { Frame(); };
    const int steps = workflows_.autoSteps.load();
    app_->RepaintNow();
    desktop_.onRepaint = nullptr;
    EXPECT_EQ(workflows_.autoSteps.load(), steps);
    EXPECT_EQ(app_->Gates().painting.Load(), 0);
}

// Sets the stored options so both start dialogs are switched off, leaving only the choice of
// whether a good stored alignment may be reused.
class StartWorkflowsTest : public AppHarness {
protected:
    void StoreSkipOption(bool skip) {
        OptionRecord options;
        options.introDontAsk = 1;
        options.gainDontAsk = 1;
        options.skipAlignIfGood = skip ? 1 : 0;
        StoreOptions(options);
    }
};

// With a good grade, the skip option on, and a rebuild that succeeds, start-up marks alignment
// done and goes straight to gain finding without starting auto alignment.
TEST_F(StartWorkflowsTest, AReusableStoredAlignmentGoesStraightToGainFinding) {
    StoreAlignmentGrade(kGradeGood);
    StoreSkipOption(true);
    workflows_.reuseStored = true;
    StartRunning();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeFindGain);
    EXPECT_EQ(app_->Modes().aligned.Load(), 1);
    EXPECT_EQ(app_->Modes().gainFound.Load(), 0);
    EXPECT_EQ(workflows_.gainStarts.load(), 1);
    EXPECT_EQ(workflows_.autoStarts.load(), 0);
}

// A coarse grade is still tried once. When the rebuild fails, aligned still reads 1, but the mode
// falls back to auto alignment.
TEST_F(StartWorkflowsTest, AStoredAlignmentThatCannotBeRebuiltFallsBackToAutoAlignment) {
    StoreAlignmentGrade(kGradeCoarse);
    StoreSkipOption(true);
    workflows_.reuseStored = false;
    StartRunning();
    EXPECT_EQ(workflows_.reuses.load(), 1);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(app_->Modes().aligned.Load(), 1);
}

// A bad grade is never tried, even with skip on and a rebuild that would succeed.
TEST_F(StartWorkflowsTest, APoorStoredAlignmentIsNotTried) {
    StoreAlignmentGrade(kGradeBad);
    StoreSkipOption(true);
    workflows_.reuseStored = true;
    StartRunning();
    EXPECT_EQ(workflows_.reuses.load(), 0);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(app_->Modes().aligned.Load(), 0);
}

// With skip off there is no reuse attempt, and auto alignment runs again.
TEST_F(StartWorkflowsTest, WithoutTheSkipOptionAlignmentRunsAgain) {
    StoreAlignmentGrade(kGradeGood);
    StoreSkipOption(false);
    workflows_.reuseStored = true;
    StartRunning();
    EXPECT_EQ(workflows_.reuses.load(), 0);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
}

// Default options leave both dialogs switched on, so they run in order: introduction, then gain
// level. With the introduction returning 1, the first message shown is "intro" with id 0 and
// "eng".
TEST_F(StartWorkflowsTest, TheStartDialogsRunUnlessSwitchedOff) {
    StoreOptions(OptionRecord{});  // both dialogs asked
    desktop_.dialogResults[DialogId::Introduction] = 1;
    StartRunning();
    EXPECT_EQ(desktop_.dialogsRun,
              (std::vector<DialogId>{DialogId::Introduction, DialogId::GainLevel}));
    const auto shown = messages_.All();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), (FakeMessages::Shown{"intro", 0, "eng"}));
}

}  // namespace
}  // namespace zp::testing
