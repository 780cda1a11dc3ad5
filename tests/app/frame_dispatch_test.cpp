// The frame dispatcher: gates, the first frame and what each workflow's result leads to.
#include <gtest/gtest.h>

#include "app/window_messages.h"
#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using Dispatch = AppHarness;
using Shown = FakeMessages::Shown;

// The first frame after StartApp does the sensor's initial setup, clears aligned and gainFound,
// closes the suspend gate and posts ReqMode with ModeInitialized. The second frame finds the gate
// shut and repeats nothing.
TEST_F(Dispatch, TheFirstFrameHandsStartUpBackToTheMainThread) {
    ASSERT_TRUE(StartApp());
    app_->Modes().aligned = 1;
    app_->Modes().gainFound = 1;
    Frame();
    EXPECT_EQ(sensor_.initialSettings.load(), 1);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeSensorReady);
    EXPECT_EQ(app_->Modes().aligned.Load(), 0);
    EXPECT_EQ(app_->Modes().gainFound.Load(), 0);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1);
    EXPECT_TRUE(Posted(ReqMode, ModeInitialized));
    // Held until the main thread has finished start-up.
    Frame();
    EXPECT_EQ(sensor_.initialSettings.load(), 1);
}

// Either gate on its own stops a frame before it reaches the sensor binding or the step. Once both
// are 0, the next frame goes through.
TEST_F(Dispatch, FramesAreDroppedWhileEitherGateIsSet) {
    StartRunning();
    const int bound = sensor_.boundFrames.load();
    app_->Gates().framesSuspended = 1;
    Frame();
    app_->Gates().framesSuspended = 0;
    app_->Gates().painting = 1;
    Frame();
    app_->Gates().painting = 0;
    EXPECT_EQ(sensor_.boundFrames.load(), bound);
    EXPECT_EQ(workflows_.autoSteps.load(), 0);
    Frame();
    EXPECT_EQ(sensor_.boundFrames.load(), bound + 1);
    EXPECT_EQ(workflows_.autoSteps.load(), 1);
}

// In these three modes frames run no workflow step at all.
TEST_F(Dispatch, IdleAndInitialisedModesIgnoreFrames) {
    StartRunning();
    for (int32_t mode : {ModeInitialized, ModeIdle, ModeNoSensor}) {
        ForceMode(mode);
        Frame();
    }
    EXPECT_EQ(workflows_.autoSteps + workflows_.manualSteps + workflows_.gainSteps +
                  workflows_.trackFrames,
              0);
}

// While the window is minimised, alignment and gain steps are skipped, but tracking still handles
// the frame.
TEST_F(Dispatch, AlignmentAndGainStepsWaitWhileTheWindowIsHidden) {
    StartRunning();
    desktop_.minimized = true;
    for (int32_t mode : {ModeAutoAlign, ModeManualAlign, ModeFindGain}) {
        ForceMode(mode, 1);
        Frame();
    }
    EXPECT_EQ(workflows_.autoSteps + workflows_.manualSteps + workflows_.gainSteps, 0);
    ForceMode(ModeTrack);
    Frame();
    EXPECT_EQ(workflows_.trackFrames.load(), 1);
}

// Finished auto alignment at step 3 marks alignment done, saves once and suspends frames without a
// message. The switch to gain finding waits until the posted request is pumped, and that switch
// reopens the gate.
TEST_F(Dispatch, AutoAlignmentFinishedSavesAndAsksForGainFinding) {
    StartRunning();
    ForceMode(ModeAutoAlign, 3);
    app_->Modes().aligned = 0;
    messages_.Clear();
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_EQ(app_->Modes().aligned.Load(), 1);
    EXPECT_EQ(workflows_.saves.load(), 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1);
    EXPECT_TRUE(messages_.All().empty());
    Pump();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeFindGain);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
}

// A coarse grade adds warning 10023 and resets the pattern to kind 0 over the whole screen before
// gain finding is requested.
TEST_F(Dispatch, ACoarseAlignmentIsReportedBeforeGoingOn) {
    StartRunning();
    ForceMode(ModeAutoAlign, 3);
    app_->Records().alignment.grade = kGradeCoarse;
    messages_.Clear();
    workflows_.SetPattern(1, 0);
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10023, ""}}));
    EXPECT_EQ(workflows_.patternKind.load(), 0);
    EXPECT_EQ(workflows_.cornerIndex.load(), kCornerIndexWhole);
    EXPECT_TRUE(Posted(ReqMode, ModeFindGain));
}

// When the result falls outside coverage and the answer is to realign, auto alignment restarts at
// step 1 in place: nothing is saved, the gate stays open and no gain request is posted.
TEST_F(Dispatch, OutOfCoverageAnsweredYesRealignsAuto) {
    StartRunning();
    ForceMode(ModeAutoAlign, 4);
    workflows_.coverageOutside = true;
    workflows_.coverageRealign = true;
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(app_->Modes().autoStep.Load(), 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
    EXPECT_EQ(workflows_.saves.load(), 0);
    EXPECT_FALSE(Posted(ReqMode, ModeFindGain));
}

// Answering no keeps the manual result: it is saved once and gain finding is requested.
TEST_F(Dispatch, OutOfCoverageAnsweredNoKeepsTheAlignment) {
    StartRunning();
    ForceMode(ModeManualAlign, 8);
    workflows_.coverageOutside = true;
    workflows_.coverageRealign = false;
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_EQ(workflows_.saves.load(), 1);
    EXPECT_TRUE(Posted(ReqMode, ModeFindGain));
}

// For manual alignment, the same yes answer restarts its workflow at step 0 with the gate open.
TEST_F(Dispatch, OutOfCoverageAnsweredYesRestartsManualAlignment) {
    StartRunning();
    ForceMode(ModeManualAlign, 8);
    workflows_.coverageOutside = true;
    workflows_.coverageRealign = true;
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_EQ(workflows_.manualStarts.load(), 1);
    EXPECT_EQ(app_->Modes().manualStep.Load(), 0);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
}

// reason is the failure code the step reports, and shown says whether that code must appear as a
// warning.
struct AutoFailureCase {
    int32_t reason;
    bool shown;
};

class AutoFailure : public AppHarness, public ::testing::WithParamInterface<AutoFailureCase> {};

// From step 5, a failure restarts auto alignment at its waiting step 1 with one more start and the
// gate open; only the message depends on the reason.
TEST_P(AutoFailure, RestartsFromTheWaitingStepAndExplainsKnownReasons) {
    StartRunning();
    ForceMode(ModeAutoAlign, 5);
    messages_.Clear();
    const int starts = workflows_.autoStarts.load();
    workflows_.QueueResult(StepFailed, GetParam().reason);
    Frame();
    if (GetParam().shown) {
        EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", GetParam().reason, ""}}));
    } else {
        EXPECT_TRUE(messages_.All().empty());
    }
    EXPECT_EQ(app_->Modes().autoStep.Load(), 1);
    EXPECT_EQ(workflows_.autoStarts.load(), starts + 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
}

// Codes 10020, 10021 and 10022 are shown as warnings, while 10026 and 0 restart silently.
INSTANTIATE_TEST_SUITE_P(Reasons, AutoFailure,
                         ::testing::Values(AutoFailureCase{10020, true}, AutoFailureCase{10021, true},
                                           AutoFailureCase{10022, true}, AutoFailureCase{10026, false},
                                           AutoFailureCase{0, false}));

// The failed alignment's box leaves the user free to act: the hot key pressed before answering it
// switches to gain finding, and closing the box must not start the alignment again under it.
TEST_F(Dispatch, AModeSwitchWhileTheFailureBoxIsOpenStands) {
    StartRunning();
    ForceMode(ModeAutoAlign, 5);
    app_->Modes().aligned = 1;
    messages_.Clear();
    const int autoStarts = workflows_.autoStarts.load();
    // The hot key is handled from inside the warning callback, while the failure box is open. The
    // switch to gain finding it causes must stand: gain starts once and auto alignment does not
    // start again.
    messages_.onWarning = [this](int32_t) { app_->Procedure().Handle(WM_HOTKEY, HotKeyId, 0); };
    workflows_.QueueResult(StepFailed, 10021);
    Frame();
    messages_.onWarning = nullptr;
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10021, ""}}));
    EXPECT_EQ(app_->Modes().mode.Load(), ModeFindGain);
    EXPECT_EQ(workflows_.gainStarts.load(), 1);
    EXPECT_EQ(workflows_.autoStarts.load(), autoStarts) << "the failed alignment started again";
}

// Step 9 is outside the auto alignment steps, so the frame runs no step.
TEST_F(Dispatch, AutoStepOutsideItsRangeDoesNothing) {
    StartRunning();
    ForceMode(ModeAutoAlign, 9);
    Frame();
    EXPECT_EQ(workflows_.autoSteps.load(), 0);
}

// A failed manual step asks question 20305. A yes restarts the manual workflow, reopens the gate
// and posts no quit.
TEST_F(Dispatch, ManualFailureAskedYesRestarts) {
    StartRunning();
    ForceMode(ModeManualAlign, 3);
    messages_.Clear();
    messages_.QueueAnswer(true);
    workflows_.QueueResult(StepFailed);
    Frame();
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"ask", 20305, ""}}));
    EXPECT_EQ(workflows_.manualStarts.load(), 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
    EXPECT_FALSE(Posted(ReqQuit, 0));
}

// A no leaves frames suspended, and pumping then shuts the app down with exit code 0 and the
// sensor stopped at least once.
TEST_F(Dispatch, ManualFailureAskedNoQuitsTheProgram) {
    StartRunning();
    ForceMode(ModeManualAlign, 3);
    messages_.QueueAnswer(false);
    workflows_.QueueResult(StepFailed);
    Frame();
    EXPECT_EQ(workflows_.manualStarts.load(), 0);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1);
    Pump();
    EXPECT_TRUE(app_->IsShutDown());
    EXPECT_EQ(desktop_.quitCode.load(), 0);
    EXPECT_GE(sensor_.stops.load(), 1);
}

// StepRestart restarts manual alignment without asking, and StepQuit posts ReqQuit directly.
TEST_F(Dispatch, ManualRestartAndQuitResults) {
    StartRunning();
    ForceMode(ModeManualAlign, 3);
    workflows_.QueueResult(StepRestart);
    Frame();
    EXPECT_EQ(workflows_.manualStarts.load(), 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);

    workflows_.QueueResult(StepQuit);
    Frame();
    EXPECT_TRUE(Posted(ReqQuit, 0));
}

// Found gain hides the overlay, sets gainFound, writes once and keeps frames suspended until the
// posted tracking switch is pumped.
TEST_F(Dispatch, GainFoundGoesOnToTracking) {
    StartRunning();
    ForceMode(ModeFindGain, 2);
    desktop_.overlayVisible = true;
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_FALSE(desktop_.overlayVisible.load());
    EXPECT_EQ(app_->Modes().gainFound.Load(), 1);
    EXPECT_EQ(workflows_.writes.load(), 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1);
    EXPECT_TRUE(Posted(ReqMode, ModeTrack));
}

class GainFailure : public AppHarness, public ::testing::WithParamInterface<int32_t> {};

// Every gain failure hides the overlay, clears gainFound and falls back to idle once pumped; only
// reason 10026 also shows a warning.
TEST_P(GainFailure, FallsBackToIdleAndExplainsTooManyHotSpots) {
    const int32_t reason = GetParam();
    StartRunning();
    ForceMode(ModeFindGain, 3);
    desktop_.overlayVisible = true;
    messages_.Clear();
    workflows_.QueueResult(StepFailed, reason);
    Frame();
    if (reason == 10026) {
        EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10026, ""}}));
    } else {
        EXPECT_TRUE(messages_.All().empty());
    }
    EXPECT_FALSE(desktop_.overlayVisible.load());
    EXPECT_EQ(app_->Modes().gainFound.Load(), 0);
    Pump();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeIdle);
}

INSTANTIATE_TEST_SUITE_P(Reasons, GainFailure, ::testing::Values(10026, 10030, 0));

TEST_F(Dispatch, TrackingMovesThePointerOnlyInsideTheScreen) {
    StartRunning();
    ForceMode(ModeTrack);
    struct Case {
        TrackedPoint point;
        bool moves;
    };
    // The pointer moves only for 0 ≤ x < 1024 and 0 ≤ y < 768: (1023.9, 767.9) moves, while 1024,
    // 768 and any negative coordinate do not.
    const Case cases[] = {{{0.0f, 0.0f}, true},       {{1023.9f, 767.9f}, true},
                          {{1024.0f, 10.0f}, false},  {{10.0f, 768.0f}, false},
                          {{-0.5f, 10.0f}, false},    {{500.0f, -1.0f}, false}};
    for (const Case& c : cases) {
        const int moves = workflows_.moves.load();
        workflows_.trackedPoint = c.point;
        workflows_.QueueResult(StepFinished);
        Frame();
        EXPECT_EQ(workflows_.moves.load(), moves + (c.moves ? 1 : 0))
            << c.point.x << ", " << c.point.y;
    }
}

// A frame with no spot makes tracking forget its point, and the pointer does not move.
TEST_F(Dispatch, TrackingWithoutASpotForgetsThePoint) {
    StartRunning();
    ForceMode(ModeTrack);
    workflows_.QueueResult(StepNoSpot);
    Frame();
    EXPECT_EQ(workflows_.forgets.load(), 1);
    EXPECT_EQ(workflows_.moves.load(), 0);
}

// Failure 10030 while tracking shows its warning and suspends frames until the posted switch back
// to gain finding.
TEST_F(Dispatch, ChangedLightSendsTrackingBackToGainFinding) {
    StartRunning();
    ForceMode(ModeTrack);
    messages_.Clear();
    workflows_.QueueResult(StepFailed, 10030);
    Frame();
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10030, ""}}));
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1);
    EXPECT_TRUE(Posted(ReqMode, ModeFindGain));
}

TEST_F(Dispatch, ASlowSensorIsShownOncePerVerdictWhileTracking) {
    // The tray icon is injected before start so the test can read its balloons afterwards.
    auto tray = std::make_unique<FakeTrayIcon>();
    FakeTrayIcon* icon = tray.get();
    desktop_.nextTray = std::move(tray);
    StartRunning();
    ForceMode(ModeTrack);
    const int invalidations = desktop_.invalidations.load();
    sensor_.verdict = 1;
    Frame();
    Frame();
    sensor_.verdict = 0;
    Frame();
    // Two frames with verdict 1 and one with 0 leave the stored verdict at 1, invalidate once and
    // show balloon "text20205" twice.
    EXPECT_EQ(app_->ResponseVerdict(), 1);
    EXPECT_EQ(desktop_.invalidations.load(), invalidations + 1);
    EXPECT_EQ(icon->balloons, (std::vector<std::string>{"text20205", "text20205"}));
    // Outside tracking the verdict is not used.
    ForceMode(ModeIdle);
    // Outside tracking, a new verdict of 2 does not change the stored verdict.
    sensor_.verdict = 2;
    Frame();
    EXPECT_EQ(app_->ResponseVerdict(), 1);
}

}  // namespace
}  // namespace zp::testing
