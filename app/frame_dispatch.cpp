// The frame dispatcher: every sensor frame, on the capture thread, goes to the active workflow's
// step, and the step's result becomes the next request to the main thread.
#include "app/application.h"
#include "app/window_messages.h"

namespace zp {

namespace {
// Passed to ShowBalloon for the slow-response notice.
constexpr int kBalloonSeconds = 10;
}  // namespace

void Application::OnMediaType(const BitmapInfoHeader& header) { sensor_.OnMediaType(header); }

// Runs on the capture thread for each frame. The response monitor ticks before any gate check, so
// it keeps counting while frames are suspended. The gates are checked once before taking the step
// lock and once after it, and the bytes are bound only after both checks pass.
void Application::OnFrame(uint8_t* bytes, std::size_t length) {
    const int32_t verdict = sensor_.TickResponseMonitor();
    // However the frame leaves: the stall watch must not take a frame held here for a camera
    // that stopped.
    struct Handled {
        SensorPort& sensor;
        ~Handled() { sensor.NoteFrameHandled(); }
    } handled{sensor_};
    if (modes_.mode.Load() == ModeTrack) {
        // A verdict of 1 shows the balloon on every tracking frame that reports it, not only on
        // the first one.
        if (verdict == 1) {
            if (TrayIcon* tray = Tray()) {
                tray->ShowBalloon(ProductName(), PreloadedText(kTextSlowResponse), kBalloonSeconds);
            }
        }
        // A zero verdict never replaces the stored one, and an unchanged verdict causes no
        // repaint, so the window is invalidated once per change rather than once per frame.
        if (verdict != 0 && verdict != responseVerdict_.Load()) {
            responseVerdict_ = verdict;
            desktop_.Invalidate();
        }
    }

    if (gates_.Closed()) return;
    const FrameStep step(gates_.step);
    // The main thread may have closed the gates while it held the step lock.
    if (gates_.Closed()) return;
    sensor_.BindFrame(bytes, length);

    switch (modes_.mode.Load()) {
        case ModeStarting: OnFirstFrame(); break;
        case ModeAutoAlign: CompleteAutoAlign(); break;
        case ModeManualAlign: CompleteManualAlign(); break;
        case ModeFindGain: CompleteGainFinding(); break;
        case ModeTrack: CompleteTracking(); break;
        default: break;
    }
}

// Frames stay suspended from here until the main thread handles the posted ModeInitialized
// request. Both the aligned and gain-found flags start at zero.
void Application::OnFirstFrame() {
    sensor_.ApplyInitialSettings();
    settleCountdown_ = 0;
    settleWaiting_ = 0;
    modes_.aligned = 0;
    modes_.gainFound = 0;
    modes_.mode = ModeSensorReady;
    gates_.framesSuspended = 1;
    desktop_.Post(MsgAppRequest, ReqMode, ModeInitialized);
}

// Returns false only when the user chose to realign after the coverage check; frames then run
// again. On success, frames stay suspended until the posted gain-finding switch. A coarse grade
// only warns, and the alignment is still accepted and saved.
bool Application::FinishAlignment(bool manual) {
    RecordScreenSize();
    gates_.framesSuspended = 1;

    if (workflows_.CoverageOutside()) {
        workflows_.SetPattern(0, kCornerIndexWhole);
        RepaintNow();
        if (workflows_.AskCoverageRealign()) {
            if (manual) {
                RestartManualAlign();
                gates_.framesSuspended = 0;
            } else {
                gates_.framesSuspended = 0;
                modes_.ResetToAutoAlign();
                desktop_.Invalidate();
            }
            return false;
        }
    }
    if (records_.alignment.grade == kGradeCoarse) {
        workflows_.SetPattern(0, kCornerIndexWhole);
        RepaintNow();
        messages_.ShowWarning(kMsgAccuracyCoarse);
    }
    modes_.aligned = 1;
    workflows_.SaveAlignment();
    desktop_.Post(MsgAppRequest, ReqMode, ModeFindGain);
    return true;
}

void Application::CompleteAutoAlign() {
    if (WindowHiddenOrMinimized()) return;
    // Cleared before the step so that after a failure it holds only the reason this frame's step
    // reported.
    lastMessageId_ = 0;
    const int32_t step = modes_.autoStep.Load();
    // Steps outside 1 to 7 do nothing, so the frame is simply dropped.
    if (step < 1 || step > 7) return;
    const int32_t result = workflows_.AutoStep(step);

    if (result == StepFinished) {
        FinishAlignment(false);
    } else if (result == StepFailed) {
        gates_.framesSuspended = 1;
        workflows_.SetPattern(0, kCornerIndexWhole);
        RepaintNow();
        gates_.framesSuspended = 0;
        const int32_t reason = lastMessageId_.Load();
        // Only these three reasons show a box. Any other failure restarts the auto alignment
        // silently.
        if (reason == kMsgAlignBad || reason == kMsgAlignFailed || reason == kMsgAlignLosingCorners) {
            // Read before the box opens. EnterMode increments the counter, so any switch made
            // while the box was open shows up as a difference.
            const uint32_t switches = modeSwitches_.load(std::memory_order_acquire);
            messages_.ShowWarning(reason);
            // The box lets the user act while it is open (the hot key, a menu command): a mode
            // switched to meanwhile stands, and the failed alignment does not start again.
            if (modeSwitches_.load(std::memory_order_acquire) != switches) return;
        }
        modes_.ResetToAutoAlign();
        workflows_.StartAutoAlign();
        desktop_.Invalidate();
    }
}

void Application::RestartManualAlign() {
    modes_.ResetToManualAlign();
    workflows_.StartManualAlign();
}

void Application::CompleteManualAlign() {
    if (WindowHiddenOrMinimized()) return;
    lastMessageId_ = 0;
    const int32_t result = workflows_.ManualStep();

    switch (result) {
        case StepFinished:
            FinishAlignment(true);
            break;
        case StepFailed:
            gates_.framesSuspended = 1;
            // Answering no posts a quit request and leaves frames suspended.
            if (messages_.AskPlainYesNo(kTextManualFailed)) {
                RestartManualAlign();
                gates_.framesSuspended = 0;
                RepaintNow();
            } else {
                desktop_.Post(MsgAppRequest, ReqQuit, 0);
            }
            break;
        case StepRestart:
            RestartManualAlign();
            gates_.framesSuspended = 0;
            RepaintNow();
            break;
        case StepQuit:
            desktop_.Post(MsgAppRequest, ReqQuit, 0);
            break;
        default:
            break;
    }
}

// Only gain steps 1 to 3 run. A finished step writes the alignment record before tracking is
// requested. A failure asks for idle and shows a box only for too many hot spots.
void Application::CompleteGainFinding() {
    if (WindowHiddenOrMinimized()) return;
    lastMessageId_ = 0;
    const int32_t step = modes_.gainStep.Load();
    if (step < 1 || step > 3) return;
    const int32_t result = workflows_.GainStep(step);

    if (result == StepFinished) {
        desktop_.HideOverlay();
        modes_.gainFound = 1;
        gates_.framesSuspended = 1;
        workflows_.WriteAlignmentRecord();
        desktop_.Post(MsgAppRequest, ReqMode, ModeTrack);
    } else if (result == StepFailed) {
        desktop_.HideOverlay();
        gates_.framesSuspended = 1;
        if (lastMessageId_.Load() == kMsgTooManyHotSpots) messages_.ShowWarning(kMsgTooManyHotSpots);
        desktop_.Post(MsgAppRequest, ReqMode, ModeIdle);
    }
}

// Unlike the other steps, tracking runs even while the window is hidden or minimized.
void Application::CompleteTracking() {
    lastMessageId_ = 0;
    TrackedPoint point;
    const int32_t result = workflows_.TrackFrame(point);

    if (result == StepFailed) {
        if (lastMessageId_.Load() == kMsgLightChanged) messages_.ShowWarning(kMsgLightChanged);
        gates_.framesSuspended = 1;
        desktop_.Post(MsgAppRequest, ReqMode, ModeFindGain);
    } else if (result == StepNoSpot) {
        workflows_.PointerForget();
    } else if (result == StepFinished) {
        const float width = static_cast<float>(screenWidth_.Load());
        const float height = static_cast<float>(screenHeight_.Load());
        // The bounds are half-open. With a width of 1920, x = 1919.5 moves the pointer, while x =
        // 1920 counts as a spot outside.
        if (point.x >= 0.0f && point.x < width && point.y >= 0.0f && point.y < height) {
            workflows_.PointerMoveTo(point);
        } else {
            workflows_.PointerSpotOutside();
        }
    }
}

}  // namespace zp
