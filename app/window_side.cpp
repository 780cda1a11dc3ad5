// The window side of the shell: pointer input for the alignments, minimising and restoring,
// display changes, the settle timer, the dialogs' follow-ups and the screen tuning panel.
#include "app/application.h"
#include "app/window_messages.h"
#include "settings/data_files.h"

namespace zp {

// Pointer messages are ignored until the mode is past ModeInitialized. In manual alignment every
// pointer message goes to the workflow. In auto alignment only a left press while autoStep is 1
// starts measuring, and anything else is dropped.
void Application::PointerInput(uint32_t message) {
    const int32_t mode = modes_.mode.Load();
    if (mode <= ModeInitialized) return;
    // Any pointer message that gets past the mode check cancels a pending settle wait and its
    // timer, even one the branches below then ignore.
    ClearSettleState();
    // Held until return, so both workflow calls below run under the step lock.
    const StepStateChange change(gates_);
    if (mode == ModeManualAlign) {
        workflows_.ManualInput(message);
    } else if (mode == ModeAutoAlign && message == WM_LBUTTONDOWN && modes_.autoStep.Load() == 1) {
        workflows_.AutoStartMeasuring();
    }
}

// With a tray and the minimise-to-tray option set, a tray icon that is not shown gets one retry.
// Only if it is shown after that does the window hide into the tray; otherwise it falls back to an
// ordinary minimise.
void Application::MinimizeWindow() {
    TrayIcon* tray = Tray();
    if (tray != nullptr && records_.options.minimizeToTray != 0) {
        if (!tray->IsShown()) tray->RetryAdd();
        // Checked again because RetryAdd may leave the icon hidden.
        if (tray->IsShown()) {
            tray->HideIntoTray();
            return;
        }
    }
    desktop_.Minimize();
}

// Mirrors MinimizeWindow: it brings the window back from the tray when the icon is or becomes
// shown, else it shows the window maximised.
void Application::RestoreWindow() {
    TrayIcon* tray = Tray();
    if (tray != nullptr && records_.options.minimizeToTray != 0) {
        if (!tray->IsShown()) tray->RetryAdd();
        if (tray->IsShown()) {
            tray->BringBackFromTray();
            return;
        }
    }
    desktop_.ShowMaximized();
}

// Frame delivery stays suspended for the whole call. Nothing happens unless the screen's width or
// height differs from the stored size.
void Application::OnDisplayChange() {
    ScopedFrameSuspension held(gates_);

    const DesktopMetrics metrics = desktop_.Metrics();
    const int width = metrics.screen.width;
    const int height = metrics.screen.height;
    if (width == screenWidth_.Load() && height == screenHeight_.Load()) return;

    const int32_t mode = modes_.mode.Load();
    // Stays true for every mode other than ModeFindGain and ModeTrack, so only a failed rebuild in
    // those two modes reaches the fallback below.
    bool rebuilt = true;
    {
        // The box below is shown without the step lock: a box waits for the user.
        const StepStateChange change(gates_);
        // The board geometry and the workflows take the new size before screenWidth_ and
        // screenHeight_ are stored and the status line is recomputed from them.
        ApplyBoardGeometry(width, height);
        workflows_.OnScreenResized(width, height);
        screenWidth_ = width;
        screenHeight_ = height;
        ComputeStatusLineRect();

        // The main window fills the work area, and the overlay covers the whole screen, origin
        // included.
        desktop_.MoveMainWindow(metrics.workArea);
        desktop_.MoveOverlayWindow({0, 0, width, height});

        switch (mode) {
            case ModeAutoAlign:
                workflows_.RelayoutAutoAlign();
                // The layout is redone first, then the mode state is reset and auto alignment
                // starts again from its beginning.
                modes_.ResetToAutoAlign();
                workflows_.StartAutoAlign();
                RepaintNow();
                break;
            case ModeManualAlign:
                RestartManualAlign();
                RepaintNow();
                break;
            case ModeFindGain:
            case ModeTrack:
                rebuilt = workflows_.RebuildForDisplay();
                break;
            default:
                break;
        }
    }
    // Runs after the step lock's scope has closed. The request is posted rather than carried out
    // here, so the switch to DefaultAlignment happens after this handler returns.
    if (!rebuilt) {
        if (mode == ModeFindGain) desktop_.HideOverlay();
        messages_.ShowInfo(kMsgResolutionChanged);
        desktop_.Post(MsgAppRequest, ReqMode, DefaultAlignment);
    }
}

// Skipped before the main window exists or while the mode is still at or below ModeInitialized.
// Frames are suspended before the step lock is taken, the same order OnDisplayChange and PanelKey
// use.
void Application::OnNcCalcSize() {
    if (!mainWindowCreated_ || modes_.mode.Load() <= ModeInitialized) return;
    // A running step reads the nodes.
    ScopedFrameSuspension held(gates_);
    const StepStateChange change(gates_);
    workflows_.RelayoutPattern();
    ComputeStatusLineRect();
    // The board may have moved; the window is not always resized with it.
    desktop_.Invalidate();
}

void Application::ClearSettleState() {
    // An id of 0 means no settle timer is running.
    if (settleTimerId_ != 0) {
        desktop_.KillTimer(settleTimerId_);
        settleTimerId_ = 0;
    }
    // Both the wait flag and the frame countdown go back to 0, unlike in StopSettleTimer.
    settleWaiting_ = 0;
    settleCountdown_ = 0;
}

// Only a successful SetTimer records the id and sets settleWaiting_; on failure both keep their
// earlier values.
void Application::StartSettleTimer(uint32_t periodMs) {
    if (desktop_.SetTimer(SettleTimerId, periodMs)) {
        settleTimerId_ = SettleTimerId;
        settleWaiting_ = 1;
    }
}

// Does nothing unless a wait is pending. If no timer can be set, the wait is dropped.
void Application::StartPostedSettleTimer(uint32_t periodMs) {
    if (settleWaiting_.Load() == 0) return;
    if (desktop_.SetTimer(SettleTimerId, periodMs)) {
        settleTimerId_ = SettleTimerId;
    } else {
        settleWaiting_ = 0;  // no timer: the frames' countdown alone settles the sensor
    }
}

// Kills the timer only; settleWaiting_ and settleCountdown_ keep their values.
void Application::StopSettleTimer() {
    if (settleTimerId_ != 0) {
        desktop_.KillTimer(settleTimerId_);
        settleTimerId_ = 0;
    }
}

// The threshold level is read before the dialog so a change can be detected. CopyGainLevels runs
// whatever the dialog returns. Only in ModeTrack does a changed threshold warn, mark the sensor
// profile as not applied under the lock, and post a switch to ModeFindGain.
void Application::RunGainLevelDialog() {
    const int32_t before = ThresholdGainLevel();
    desktop_.RunDialog(DialogId::GainLevel);
    CopyGainLevels();
    if (modes_.mode.Load() == ModeTrack && ThresholdGainLevel() != before) {
        messages_.ShowWarning(kMsgTrackGainChanged);
        const StepStateChange change(gates_);
        workflows_.MarkSensorProfileNotApplied();
        desktop_.Post(MsgAppRequest, ReqMode, ModeFindGain);
    }
}

void Application::RunDisplayAspectDialog() {
    // Only a dialog result of 1 goes on.
    if (desktop_.RunDialog(DialogId::DisplayAspect) != 1) return;
    {
        // The lock has its own scope so that it is released before the info box below, which waits
        // for the user.
        const StepStateChange change(gates_);
        workflows_.TakeDisplayAspectFromRecord();
    }
    if (modes_.mode.Load() == ModeTrack) {
        messages_.ShowInfo(kMsgAspectChanged);
        desktop_.Post(MsgAppRequest, ReqMode, ModeAutoAlign);
    }
}

DisplayAspectInUse Application::CurrentDisplayAspect() {
    DisplayAspectInUse inUse;
    {
        // A running step may be changing it (an alignment's aspect search).
        const StepStateChange change(gates_);
        inUse = workflows_.CurrentDisplayAspect();
    }
    // A non-positive width or height from the workflow, for example {0, 0}, falls back to the
    // recorded display aspect.
    if (inUse.width <= 0.0f || inUse.height <= 0.0f) {
        inUse = {records_.displayAspect.width, records_.displayAspect.height};
    }
    return inUse;
}

void Application::RunPenButtonDialog() {
    if (desktop_.RunDialog(DialogId::PenButton) == 1) ApplyPenSettings();
}

void Application::RunIntroductionDialog() {
    if (desktop_.RunDialog(DialogId::Introduction) == 1) messages_.OpenIntro(languageCode_);
}

void Application::EnterModeFromRequest(int32_t mode) {
    // The splash goes first, because Paint draws the splash for as long as one exists.
    ReleaseSplash();
    EnterMode(mode);
}

void Application::SkipToHotSpotCheck() {
    // The step number, the repeat count and framesSuspended are all changed under the step lock.
    const StepStateChange change(gates_);
    modes_.manualStep = 7;
    workflows_.ClearManualRepeatCount();
    gates_.framesSuspended = 0;
}

void Application::OpenPanel() {
    // The panel opens only in ModeTrack.
    if (modes_.mode.Load() != ModeTrack) return;
    // Start-up measured a window not yet laid out (or since resized): centre it in the client
    // area as it is shown now.
    panel_.CentreIn(desktop_.MainClientSize());
    panel_.SetOpen(true);
    desktop_.InvalidateRect(panel_.Rect());
}

void Application::ClosePanel() {
    if (modes_.mode.Load() != ModeTrack) return;
    // The panel closes and is repainted whether or not the correction is written.
    panel_.SetOpen(false);
    // A correction that could not be written stays dirty, so shutdown tries again.
    if (WriteScreenCorrection(kScreenCorrectionFileName, records_.screenCorrection)) {
        panel_.SetDirty(false);
    }
    desktop_.InvalidateRect(panel_.Rect());
}

void Application::PanelKey(uint32_t virtualKey) {
    switch (virtualKey) {
        case VK_UP:
            panel_.SelectPrevious();
            break;
        case VK_DOWN:
            panel_.SelectNext();
            break;
        case VK_LEFT:
        case VK_RIGHT: {
            // Ctrl takes precedence over Shift: Shift+Left passes direction -1 with factor 100,
            // Ctrl+Shift+Right passes 1 with factor 10, and a bare arrow passes factor 1.
            const int factor = desktop_.IsKeyDown(VK_CONTROL) ? 10
                               : desktop_.IsKeyDown(VK_SHIFT) ? 100
                                                              : 1;
            ScopedFrameSuspension held(gates_);
            const StepStateChange change(gates_);
            panel_.Change(records_.screenCorrection, virtualKey == VK_LEFT ? -1 : 1, factor);
            desktop_.InvalidateRect(panel_.Rect());
            break;
        }
        default:
            return;
    }
    // Reached only by the four arrow keys; every other key has already returned without a repaint.
    desktop_.InvalidateRect(panel_.Rect());
}

}  // namespace zp
