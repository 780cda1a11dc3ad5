// Messages, commands and keys of the main window.
#include <gtest/gtest.h>

#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using Procedure = AppHarness;
using Shown = FakeMessages::Shown;

// Ctrl+G with no alignment and Ctrl+T with no gain yet are refused with a beep only: no message
// box opens and the mode stays auto alignment. Ctrl+M switches to manual alignment. Putting manual
// alignment at step 1, a waiting step, lets Ctrl+A switch back. A plain M leaves both the mode and
// the beep count of 2 as they were.
TEST_F(Procedure, CtrlLetterSwitchesWhenAllowedAndBeepsWhenNot) {
    StartRunning();  // auto alignment waiting: not busy
    app_->Modes().aligned = 0;
    app_->Modes().gainFound = 0;
    app_->Records().alignment.grade = kGradeBad;

    KeyDown(VK_G, {VK_CONTROL});  // no alignment: refused
    EXPECT_EQ(desktop_.beeps, 1);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    KeyDown(VK_T, {VK_CONTROL});  // no gain yet: refused
    EXPECT_EQ(desktop_.beeps, 2);
    EXPECT_TRUE(messages_.All().empty());

    KeyDown(VK_M, {VK_CONTROL});
    EXPECT_EQ(app_->Modes().mode.Load(), ModeManualAlign);
    ForceMode(ModeManualAlign, 1);
    KeyDown(VK_A, {VK_CONTROL});
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);

    // Without Ctrl the letters do nothing.
    KeyDown(VK_M);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(desktop_.beeps, 2);
}

// The same refusal differs by path: Ctrl+G only beeps, while the hot key and the find-gain command
// each show the plain warning. That gives two identical entries, and the mode stays idle.
TEST_F(Procedure, FindGainCommandInIdleWithoutAlignmentShowsTheNotice) {
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().aligned = 0;
    app_->Records().alignment.grade = kGradeBad;
    // Only messages shown from here on are counted, so start-up notices do not spoil the
    // comparisons below.
    messages_.Clear();
    KeyDown(VK_G, {VK_CONTROL});
    EXPECT_EQ(desktop_.beeps, 1);
    EXPECT_TRUE(messages_.All().empty());

    app_->Procedure().Handle(WM_HOTKEY, HotKeyId, 0);
    Command(CmdFindGain);
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"plainWarning", 20209, ""},
                                                   {"plainWarning", 20209, ""}}));
    EXPECT_EQ(app_->Modes().mode.Load(), ModeIdle);
}

// At manual step 5 with an alignment present, the hot key moves straight to gain finding and
// starts the gain workflow exactly once.
TEST_F(Procedure, TheHotKeyAtAManualWaitingStepSwitchesToGainFinding) {
    StartRunning();
    ForceMode(ModeManualAlign, 5);
    app_->Modes().aligned = 1;
    app_->Procedure().Handle(WM_HOTKEY, HotKeyId, 0);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeFindGain);
    EXPECT_EQ(workflows_.gainStarts.load(), 1);
}

// Auto step 4 counts as busy, yet a menu command still reaches EnterMode and switches the mode,
// unlike the refused keys.
TEST_F(Procedure, CommandsReachEnterModeEvenWhileBusy) {
    StartRunning();
    ForceMode(ModeAutoAlign, 4);  // busy
    Command(CmdManualAlign);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeManualAlign);
}

// Enter and F5 act as the left button for manual alignment. At busy step 3 the key press is
// dropped but its release still arrives as WM_LBUTTONUP. At waiting step 1 both the press and the
// release pass, adding down and up.
TEST_F(Procedure, EnterDownIsIgnoredWhileBusyButItsReleaseIsHandled) {
    StartRunning();
    ForceMode(ModeManualAlign, 3);  // busy
    KeyDown(VK_RETURN);
    KeyUp(VK_RETURN);
    EXPECT_EQ(workflows_.manualInputs, (std::vector<uint32_t>{WM_LBUTTONUP}));

    ForceMode(ModeManualAlign, 1);  // waiting
    KeyDown(VK_F5);
    KeyUp(VK_F5);
    EXPECT_EQ(workflows_.manualInputs,
              (std::vector<uint32_t>{WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// Enter at the auto-alignment waiting step starts measuring once and moves autoStep to 2. The
// release that follows starts nothing more, so measuringStarts stays 1.
TEST_F(Procedure, EnterStartsAutoAlignmentOnlyAtItsWaitingStep) {
    StartRunning();
    KeyDown(VK_RETURN);
    EXPECT_EQ(workflows_.measuringStarts.load(), 1);
    EXPECT_EQ(app_->Modes().autoStep.Load(), 2);
    KeyUp(VK_RETURN);
    EXPECT_EQ(workflows_.measuringStarts.load(), 1);
}

// Every listed button message is consumed with value 0 and no default processing. Only the three
// left-button messages reach the manual workflow, and the right button goes nowhere. At step 2 the
// left button is dropped as busy, so the count stays 3.
TEST_F(Procedure, MouseButtonsAreInputUnlessBusy) {
    StartRunning();
    ForceMode(ModeManualAlign, 1);
    for (uint32_t m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
        const MessageResult r = app_->Procedure().Handle(m, 0, 0);
        EXPECT_FALSE(r.defaultProcessing);
        EXPECT_EQ(r.value, 0);
    }
    EXPECT_EQ(workflows_.manualInputs,
              (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}));
    ForceMode(ModeManualAlign, 2);
    app_->Procedure().Handle(WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(workflows_.manualInputs.size(), 3u);
}

// Before the workflows run, pointer input is ignored. At a waiting step it still reaches the
// workflow and also kills a running settle timer and clears the waiting flag.
TEST_F(Procedure, PointerInputBeforeTheWorkflowsStartIsIgnoredAndClearsTheSettleState) {
    StartRunning();
    ForceMode(ModeInitialized);
    app_->PointerInput(WM_LBUTTONDOWN);
    EXPECT_TRUE(workflows_.manualInputs.empty());

    ForceMode(ModeManualAlign, 1);
    app_->StartSettleTimer(200);
    ASSERT_EQ(desktop_.timers.count(SettleTimerId), 1u);
    app_->PointerInput(WM_LBUTTONDOWN);
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 0u);
    EXPECT_EQ(app_->SettleWaiting().Load(), 0);
}

// During gain finding a minimise is consumed without calling the platform. In idle it minimises
// once and restore undoes it. A system command other than minimise and restore is left to default
// processing.
TEST_F(Procedure, MinimiseWhileBusyIsSwallowed) {
    StartRunning();
    ForceMode(ModeFindGain, 1);
    const MessageResult r = app_->Procedure().Handle(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(r.defaultProcessing);
    EXPECT_EQ(desktop_.minimizeCalls, 0);
    EXPECT_FALSE(desktop_.minimized.load());

    ForceMode(ModeIdle);
    app_->Procedure().Handle(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(desktop_.minimizeCalls, 1);
    app_->Procedure().Handle(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(desktop_.minimized.load());
    // Other system commands are the platform's.
    EXPECT_TRUE(app_->Procedure().Handle(WM_SYSCOMMAND, 0xF060, 0).defaultProcessing);
}

// The fake tray icon is set before StartRunning so that it is the icon the app uses. With
// minimizeToTray set, minimise hides the icon's window and restore brings it back, with no
// platform minimise. Clearing the option sends minimise to the platform again.
TEST_F(Procedure, MinimiseAndRestoreGoThroughTheTrayWhenAsked) {
    auto tray = std::make_unique<FakeTrayIcon>();
    FakeTrayIcon* icon = tray.get();
    desktop_.nextTray = std::move(tray);
    StartRunning();
    ForceMode(ModeIdle);
    app_->Records().options.minimizeToTray = 1;
    app_->MinimizeWindow();
    app_->RestoreWindow();
    EXPECT_EQ(icon->hides, 1);
    EXPECT_EQ(icon->bringBacks, 1);
    EXPECT_EQ(desktop_.minimizeCalls, 0);

    app_->Records().options.minimizeToTray = 0;
    app_->MinimizeWindow();
    EXPECT_EQ(desktop_.minimizeCalls, 1);
}

// Only the options, version and introduction commands run dialogs, in that order. Across the
// commands and the F1 and F2 keys, the button test runs twice and the readme document opens twice.
// The introduction dialog is made to return 1.
TEST_F(Procedure, CommandsOpenTheirDialogsAndDocuments) {
    StartRunning();
    ForceMode(ModeIdle);
    messages_.Clear();
    desktop_.dialogResults[DialogId::Introduction] = 1;
    for (uint32_t id : {CmdOptions, CmdVersion, CmdIntroduction, CmdButtonTest, CmdSystemAspect,
                        CmdAccuracy, CmdHelp, 40009u, 40017u}) {
        Command(id);
    }
    KeyDown(VK_F1);
    KeyDown(VK_F2);
    EXPECT_EQ(desktop_.dialogsRun, (std::vector<DialogId>{DialogId::Option, DialogId::Version,
                                                          DialogId::Introduction}));
    EXPECT_EQ(desktop_.buttonTests, 2);
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"intro", 0, "eng"},
                                                   {"systemAspect", 20401, ""},
                                                   {"accuracy", 20400, ""},
                                                   {"readme", 0, "eng"},
                                                   {"readme", 0, "eng"}}));
}

// The restore command clears the minimised state even though the test forces no mode.
TEST_F(Procedure, RestoreCommandBringsTheWindowBack) {
    StartRunning();
    desktop_.minimized = true;
    Command(CmdRestore);
    EXPECT_FALSE(desktop_.minimized.load());
}

// Hot spots are made non-empty before start-up. The dialog hook raises both gain levels to 3 while
// the gain-level dialog is open. The changed level shows the warning, resets the profile once and
// posts a switch to gain finding. Running the dialog again with level 3 unchanged resets nothing.
TEST_F(Procedure, ChangedTrackGainLevelWhileTrackingRedoesGainFinding) {
    workflows_.hotSpotsEmpty = false;
    StartRunning();
    ForceMode(ModeTrack);
    // The hook runs while the dialog is open, so the options change as if they were picked in it.
    desktop_.onDialog = [this](DialogId id) {
        if (id == DialogId::GainLevel) {
            app_->Records().options.alignGainLevel = 3;
            app_->Records().options.findGainLevel = 3;
        }
    };
    messages_.Clear();
    Command(CmdGainLevel);
    EXPECT_EQ(app_->ThresholdGainLevel(), 3);
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10042, ""}}));
    EXPECT_EQ(workflows_.profileResets.load(), 1);
    EXPECT_TRUE(Posted(ReqMode, ModeFindGain));

    // The same level again: nothing to redo.
    Command(CmdGainLevel);
    EXPECT_EQ(workflows_.profileResets.load(), 1);
}

// The display-aspect dialog returning 0 takes nothing. Returning 1 takes the aspect once, shows
// the info notice and posts a request for auto alignment.
TEST_F(Procedure, ChangedDisplayAspectWhileTrackingRealigns) {
    StartRunning();
    ForceMode(ModeTrack);
    messages_.Clear();
    Command(CmdDisplayAspect);  // closed without a change
    EXPECT_EQ(workflows_.aspectTakes.load(), 0);
    desktop_.dialogResults[DialogId::DisplayAspect] = 1;
    Command(CmdDisplayAspect);
    EXPECT_EQ(workflows_.aspectTakes.load(), 1);
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"info", 10041, ""}}));
    EXPECT_TRUE(Posted(ReqMode, ModeAutoAlign));
}

// Ctrl+Z at manual step 5 jumps to step 7, clears the repeats and releases the frame hold, with no
// beep. At step 8 it only beeps and the step stays 8.
TEST_F(Procedure, CtrlZSkipsToTheHotSpotCheckOnlyAtItsQuestion) {
    StartRunning();
    ForceMode(ModeManualAlign, 5);
    app_->Gates().framesSuspended = 1;
    KeyDown(VK_Z, {VK_CONTROL});
    EXPECT_EQ(app_->Modes().manualStep.Load(), 7);
    EXPECT_EQ(workflows_.repeatClears.load(), 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
    EXPECT_EQ(desktop_.beeps, 0);

    ForceMode(ModeManualAlign, 8);
    KeyDown(VK_Z, {VK_CONTROL});
    EXPECT_EQ(desktop_.beeps, 1);
    EXPECT_EQ(app_->Modes().manualStep.Load(), 8);
}

// In idle without an alignment, both alignment commands and the options are enabled and find gain
// is disabled. While busy every item of the first list is disabled. The items of the second list
// are never written to the map by either WM_INITMENU.
TEST_F(Procedure, MenuItemsFollowTheRules) {
    StartRunning();
    ForceMode(ModeIdle);
    app_->Modes().aligned = 0;
    app_->Records().alignment.grade = kGradeNotAligned;
    app_->Procedure().Handle(WM_INITMENU, 0, 0);
    EXPECT_TRUE(desktop_.menuEnabled[CmdAutoAlign]);
    EXPECT_TRUE(desktop_.menuEnabled[CmdManualAlign]);
    EXPECT_FALSE(desktop_.menuEnabled[CmdFindGain]);
    EXPECT_TRUE(desktop_.menuEnabled[CmdOptions]);

    ForceMode(ModeFindGain, 1);  // busy
    app_->Procedure().Handle(WM_INITMENU, 0, 0);
    for (uint32_t id : {CmdAutoAlign, CmdManualAlign, CmdFindGain, CmdOptions, CmdGainLevel,
                        40009u, CmdDisplayAspect, CmdSystemAspect, CmdAccuracy, CmdHelp, CmdVersion}) {
        EXPECT_FALSE(desktop_.menuEnabled[id]) << id;
    }
    for (uint32_t id : {CmdExit, CmdRestore, CmdTrack, CmdButtonTest, CmdIntroduction}) {
        EXPECT_EQ(desktop_.menuEnabled.count(id), 0u) << id;
    }
}

// The countdown is set to 4 so the test can show that expiry zeroes it as well as the waiting
// flag. Expiry also removes the timer.
TEST_F(Procedure, SettleTimerExpiryClearsTheSettleState) {
    StartRunning();
    app_->StartSettleTimer(500);
    app_->SettleCountdown() = 4;
    EXPECT_EQ(app_->SettleWaiting().Load(), 1);
    app_->Procedure().Handle(WM_TIMER, SettleTimerId, 0);
    EXPECT_EQ(app_->SettleWaiting().Load(), 0);
    EXPECT_EQ(app_->SettleCountdown().Load(), 0);
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 0u);
}

// ReqMode with arguments 0, 1 and 2, the tracking notice with 5, and request kinds 2 and 4 change
// no mode and show nothing. Only ReqActivate has an effect, one activation.
TEST_F(Procedure, RequestsOfOtherKindsOrArgumentsDoNothing) {
    StartRunning();
    ForceMode(ModeIdle);
    for (intptr_t arg : {0, 1, 2}) app_->Procedure().Handle(MsgAppRequest, ReqMode, arg);
    app_->Procedure().Handle(MsgAppRequest, ReqTrackingNotice, 5);
    app_->Procedure().Handle(MsgAppRequest, 2, 0);
    app_->Procedure().Handle(MsgAppRequest, 4, 0);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeIdle);
    EXPECT_TRUE(messages_.All().empty());
    const int activations = desktop_.activations;
    app_->Procedure().Handle(MsgAppRequest, ReqActivate, 0);
    EXPECT_EQ(desktop_.activations, activations + 1);
}

// Each change sets the screen size and a work area 30 pixels shorter, then delivers
// WM_DISPLAYCHANGE as the platform would.
class DisplayChange : public AppHarness {
protected:
    void ChangeScreen(int width, int height) {
        desktop_.metrics.screen = {width, height};
        desktop_.metrics.workArea = {0, 0, width, height - 30};
        app_->Procedure().Handle(WM_DISPLAYCHANGE, 32, 0);
    }
};

// A portrait 768 x 1024 screen in idle gives the 5 x 7 board. The main window takes the 768 x 994
// work area and the overlay the whole screen. There is one resize, no rebuild, nothing shown or
// posted, and frames are not held. The same size again does not resize.
TEST_F(DisplayChange, InIdleOnlyTheSizesAreRefreshed) {
    StartRunning();
    ForceMode(ModeIdle);
    messages_.Clear();
    ChangeScreen(768, 1024);
    EXPECT_EQ(app_->ScreenSize(), (DesktopSize{768, 1024}));
    EXPECT_EQ(workflows_.board, (BoardGeometry{5, 7, 2, 3}));
    EXPECT_EQ(workflows_.resizes.load(), 1);
    EXPECT_EQ(desktop_.mainRect, (DesktopRect{0, 0, 768, 994}));
    EXPECT_EQ(desktop_.overlayRect, (DesktopRect{0, 0, 768, 1024}));
    EXPECT_EQ(workflows_.rebuilds.load(), 0);
    EXPECT_TRUE(messages_.All().empty());
    EXPECT_TRUE(desktop_.TakePosted().empty());
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);

    // The same size again changes nothing.
    ChangeScreen(768, 1024);
    EXPECT_EQ(workflows_.resizes.load(), 1);
}

// Tracking whose rebuild fails shows the info notice and posts a request for the default
// alignment. The frame hold is back at 0 afterwards.
TEST_F(DisplayChange, TrackingThatCannotFollowAsksForTheDefaultAlignment) {
    StartRunning();
    ForceMode(ModeTrack);
    app_->Gates().framesSuspended = 0;
    workflows_.rebuildOk = false;
    messages_.Clear();
    ChangeScreen(1280, 1024);
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"info", 10040, ""}}));
    EXPECT_TRUE(Posted(ReqMode, DefaultAlignment));
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
}

// Gain finding at step 2 with a successful rebuild rebuilds once, keeps the overlay visible and
// posts nothing.
TEST_F(DisplayChange, GainFindingThatCanFollowGoesOn) {
    StartRunning();
    ForceMode(ModeFindGain, 2);
    desktop_.overlayVisible = true;
    ChangeScreen(1280, 1024);
    EXPECT_EQ(workflows_.rebuilds.load(), 1);
    EXPECT_TRUE(desktop_.overlayVisible.load());
    EXPECT_TRUE(desktop_.TakePosted().empty());
}

// Auto alignment at step 4 goes back to step 1 with one relayout. Manual alignment at step 3 goes
// to step 0 and starts once. Neither shows a message.
TEST_F(DisplayChange, AnAlignmentRestartsSilently) {
    StartRunning();
    ForceMode(ModeAutoAlign, 4);
    messages_.Clear();
    ChangeScreen(1280, 1024);
    EXPECT_EQ(app_->Modes().autoStep.Load(), 1);
    EXPECT_EQ(workflows_.relayouts.load(), 1);
    EXPECT_TRUE(messages_.All().empty());

    ForceMode(ModeManualAlign, 3);
    ChangeScreen(1024, 768);
    EXPECT_EQ(app_->Modes().manualStep.Load(), 0);
    EXPECT_EQ(workflows_.manualStarts.load(), 1);
    EXPECT_TRUE(messages_.All().empty());
}

}  // namespace
}  // namespace zp::testing
