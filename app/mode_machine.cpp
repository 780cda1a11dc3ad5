// The mode machine: which switches are allowed, the switch itself, the first decision after
// start-up, and how the main window presents and paints each mode.
#include <algorithm>

#include "app/application.h"
#include "app/window_messages.h"

namespace zp {

namespace {
constexpr PaintColour kWhite{255, 255, 255};
constexpr PaintColour kBlack{0, 0, 0};
constexpr PaintColour kWaitingGrey{200, 200, 200};
// Client coordinates the pointer is parked at on every mode switch.
constexpr int kPointerParkX = 45;
constexpr int kPointerParkY = 45;
}  // namespace

// Busy during start-up and gain finding. Auto alignment is busy except at step 1, and manual
// alignment except at steps 1, 5 and 8. Idle and tracking are never busy.
bool Application::IsBusy() const {
    switch (modes_.mode.Load()) {
        case ModeNoSensor:
        case ModeStarting:
        case ModeSensorReady:
            return true;
        case ModeAutoAlign:
            return modes_.autoStep.Load() != 1;
        case ModeManualAlign: {
            const int32_t step = modes_.manualStep.Load();
            return step != 1 && step != 5 && step != 8;
        }
        case ModeFindGain:
            return true;
        default:
            return false;
    }
}

// Nothing may be entered while busy or before ModeInitialized. Gain finding also needs an
// alignment from this run or a stored grade of at least coarse. Tracking needs gain to have been
// found, and neither mode may be re-entered from itself.
bool Application::CanEnterMode(int32_t mode) const {
    if (IsBusy()) return false;
    const int32_t current = modes_.mode.Load();
    const bool ready = current >= ModeInitialized;
    switch (mode) {
        case ModeIdle:
        case ModeAutoAlign:
        case ModeManualAlign:
            return ready;
        case ModeFindGain:
            return ready && current != ModeFindGain &&
                   (modes_.aligned.Load() != 0 || records_.alignment.grade >= kGradeCoarse);
        case ModeTrack:
            return ready && current != ModeTrack && modes_.gainFound.Load() != 0;
        default:
            return false;
    }
}

// Ignored after shutdown or before initialization. DefaultAlignment resolves to manual or auto
// alignment according to the stored option.
void Application::EnterMode(int32_t mode) {
    if (shutDown_ || modes_.mode.Load() < ModeInitialized) return;
    if (mode == DefaultAlignment) {
        mode = records_.options.defaultAlignManual != 0 ? ModeManualAlign : ModeAutoAlign;
    }
    if (mode == ModeFindGain && modes_.aligned.Load() == 0) {
        messages_.ShowPlainWarning(kTextAlignFirst);
        return;
    }

    // From here until the switch is complete no frame reaches a workflow, and a frame that
    // passed the gates before has ended its step.
    gates_.framesSuspended = 1;
    const StepStateChange change(gates_);
    // Lets a failed auto alignment that is waiting in its warning box notice that a switch
    // happened meanwhile.
    modeSwitches_.fetch_add(1, std::memory_order_acq_rel);
    // The capture thread's control writes read it: it changes with the mode, under the step lock.
    sensor_.SetAutoExposure(mode == ModeAutoAlign || mode == ModeManualAlign);
    lastMessageId_ = 0;
    statusLine_.clear();
    desktop_.HideOverlay();
    ClearSettleState();
    workflows_.PointerMoveToClientPoint(kPointerParkX, kPointerParkY);

    switch (mode) {
        case ModeIdle:
            modes_.ResetToIdle();
            break;
        case ModeAutoAlign:
            modes_.ResetToAutoAlign();
            workflows_.StartAutoAlign();
            break;
        case ModeManualAlign:
            modes_.ResetToManualAlign();
            workflows_.StartManualAlign();
            break;
        case ModeFindGain:
            modes_.ResetToGainFinding();
            workflows_.StartGainFinding();
            break;
        case ModeTrack:
            // The mode has not been reset yet, so this still reads the old mode. Re-entering
            // tracking returns with frames resumed and skips the pattern, PresentMode and the
            // mouse guard.
            if (modes_.mode.Load() == ModeTrack) {
                // Already tracking: only bring the window forward.
                if (WindowHiddenOrMinimized()) {
                    RestoreWindow();
                } else {
                    RepaintNow();
                }
                desktop_.Activate();
                gates_.framesSuspended = 0;
                return;
            }
            modes_.ResetToTracking();
            sensor_.ResetResponseMonitor();
            workflows_.StartTracking();
            break;
        default:
            modes_.ResetToNoSensor();
            break;
    }

    // Pattern kind 1 is used only for gain finding; every other mode gets kind 0.
    workflows_.SetPattern(mode == ModeFindGain ? 1 : 0, kCornerIndexWhole);
    RepaintNow();
    PresentMode();

    gates_.framesSuspended = 0;
    desktop_.Activate();

    // The widened mouse settings are in effect only while tracking; any other mode puts the user's
    // settings back.
    if (mode == ModeTrack) {
        mouseGuard_.Apply(desktop_);
    } else {
        mouseGuard_.Restore(desktop_);
    }
}

// The mode name is read from text id kModeNameFirstId plus the mode value, so each mode needs its
// own consecutive text. When the tray icon is not shown, adding it is retried and no tip is set
// this time.
void Application::PresentMode() {
    const int32_t mode = modes_.mode.Load();
    const std::string modeName = PreloadedText(kModeNameFirstId + mode);
    desktop_.SetTitle(ProductName() + " - " + modeName);

    if (TrayIcon* tray = Tray()) {
        if (!tray->IsShown()) {
            tray->RetryAdd();
        } else {
            std::string tip = ProductName() + "\n" + modeName;
            if (mode == ModeTrack && pointerUnavailable_) tip += "\n" + messages_.Text(kNoPointerTipId);
            tray->SetTip(tip);
        }
    }

    // While tracking, the window is not topmost. With no hot spots it is minimized and a tracking
    // notice is posted instead of showing it.
    if (mode == ModeTrack) {
        desktop_.SetTopmost(false);
        if (workflows_.HotSpotsEmpty()) {
            MinimizeWindow();
            desktop_.Post(MsgAppRequest, ReqTrackingNotice, ModeTrack);
        } else if (WindowHiddenOrMinimized()) {
            RestoreWindow();
        } else {
            RepaintNow();
        }
        return;
    }
    if (WindowHiddenOrMinimized()) RestoreWindow();
    desktop_.SetTopmost(true);
}

// The dialogs run with frames suspended and before the mode becomes initialized. Save must come
// before any EnterMode, because Apply does nothing without saved settings.
void Application::StartWorkflows() {
    ComputeStatusLineRect();
    gates_.framesSuspended = 1;

    if (records_.options.introDontAsk == 0) {
        RepaintNow();
        RunIntroductionDialog();
    }
    if (records_.options.gainDontAsk == 0) {
        RepaintNow();
        RunGainLevelDialog();
    }

    modes_.gainFound = 0;
    modes_.mode = ModeInitialized;
    // A stored grade means nothing when its alignment could not be put back in place: gain
    // finding would then run on no mapping and the pointer would never move.
    modes_.aligned = storedAlignmentInPlace_ ? 1 : 0;
    CopyGainLevels();
    mouseGuard_.Save(desktop_);

    // Goes straight to gain finding only when a stored alignment is in place, the skip option is
    // set and ReuseStoredAlignment succeeds; otherwise it starts auto alignment.
    if (modes_.aligned.Load() != 0 && records_.options.skipAlignIfGood != 0 &&
        workflows_.ReuseStoredAlignment()) {
        EnterMode(ModeFindGain);
        return;
    }
    EnterMode(ModeAutoAlign);
}

bool Application::WindowHiddenOrMinimized() const {
    return desktop_.IsMinimized() || !desktop_.IsVisible();
}

void Application::RepaintNow() {
    gates_.painting = 1;
    desktop_.RepaintNow();
    // The painter clears it; a paint that never happened (window hidden, wait cancelled) must
    // not leave frames blocked.
    gates_.painting = 0;
}

PaintColour Application::ModeBackground() const {
    const int32_t mode = modes_.mode.Load();
    const bool waitingForUser = (mode == ModeAutoAlign && modes_.autoStep.Load() == 1) ||
                                (mode == ModeManualAlign && modes_.manualStep.Load() == 1);
    return waitingForUser ? kWaitingGrey : kWhite;
}

void Application::PaintMain(Canvas& canvas) {
    const DesktopSize client = canvas.ClientSize();
    const DesktopRect whole{0, 0, client.width, client.height};
    // The splash screen replaces every mode's drawing and still clears the painting flag.
    if (splash_) {
        canvas.FillRect(whole, kWhite);
        canvas.DrawScreen(ScreenKind::Splash, kWhite);
        gates_.painting = 0;
        return;
    }
    const PaintColour background = ModeBackground();
    switch (modes_.mode.Load()) {
        case ModeIdle:
            canvas.DrawScreen(ScreenKind::PatternDimmed, background);
            break;
        case ModeAutoAlign:
            canvas.DrawScreen(ScreenKind::AutoAlign, background);
            break;
        case ModeManualAlign:
            canvas.DrawScreen(ScreenKind::ManualAlign, background);
            break;
        case ModeTrack:
            canvas.DrawScreen(ScreenKind::Tracking, background);
            if (panel_.IsOpen()) panel_.Draw(canvas, records_.screenCorrection, textLineHeight_);
            break;
        case ModeFindGain:
            // With the overlay created, the main window draws nothing and the overlay is
            // invalidated instead. Otherwise it is filled black for pattern kind 2 and white for
            // any other kind.
            if (overlayCreated_) {
                desktop_.InvalidateOverlay();
            } else {
                canvas.FillRect(whole, workflows_.PatternKind() == 2 ? kBlack : kWhite);
            }
            break;
        default:
            canvas.FillRect(whole, background);
            break;
    }
    gates_.painting = 0;
}

void Application::PaintOverlay(Canvas& canvas) {
    canvas.DrawScreen(ScreenKind::GainOverlay, kWhite);
}

// Takes the widest and tallest of the listed texts and centres the rectangle horizontally one
// pixel from the top. For example, a screen width of 1920 and a widest text of 400 give left 760
// and right 1160.
void Application::ComputeStatusLineRect() {
    static constexpr int32_t kMeasured[] = {20200, 20201, 20202, 20203, 20205, 20207};
    int width = 0;
    int height = 0;
    for (int32_t id : kMeasured) {
        const DesktopSize extent = desktop_.MeasureText(PreloadedText(id));
        width = std::max(width, extent.width);
        height = std::max(height, extent.height);
    }
    const int left = (screenWidth_.Load() - width) / 2;
    statusRect_ = {left, 1, left + width, 1 + height};
}

}  // namespace zp
