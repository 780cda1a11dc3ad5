// The sensor's removal and return: a pulled cable stops capture without ending the program,
// which waits in the tray until the same camera is back and then goes on where it was.
#include <algorithm>
#include <string>

#include "app/application.h"
#include "app/window_messages.h"

namespace zp {

void Application::WaitForSensor() {
    if (shutDown_ || WaitingForSensor()) return;
    modeBeforeRemoval_ = modes_.mode.Load();

    // No step runs from here on, and none is half done.
    gates_.framesSuspended = 1;
    {
        const StepStateChange change(gates_);
        modes_.ResetToNoSensor();
    }
    workflows_.PointerReleaseButtons();
    ClearSettleState();
    desktop_.HideOverlay();
    StopStallWatch();
    // A capture-thread box still open waits for this thread, and the stop waits for the capture
    // thread: the box is closed and its wait released first, as at shutdown, or neither would
    // ever end. Boxes work again once capture has stopped.
    desktop_.CancelWaits();
    sensor_.Stop();
    desktop_.ResumeWaits();
    graphBuilt_ = false;
    mouseGuard_.Restore(desktop_);

    if (desktop_.SetTimer(SensorWaitTimerId, SensorWaitPeriodMs)) sensorWaitTimerId_ = SensorWaitTimerId;
    desktop_.SetTitle(ProductName() + " - " + PreloadedText(kModeNameFirstId + ModeNoSensor));
    RepaintNow();
    if (TrayIcon* tray = Tray(); tray != nullptr && tray->IsShown()) {
        tray->SetTip(ProductName() + "\n" + messages_.Text(kWaitingForSensorTipId));
    }
    MinimizeWindow();
    messages_.ShowWarning(kMsgSensorDisconnected);
}

bool Application::RetryWhileBusy(const std::function<bool()>& again, bool& cancelled) {
    // The timers' ticks come on while the box is open; they must not try the camera meanwhile.
    askingBusy_ = true;
    bool done = false;
    for (std::string text = sensor_.BusyText(); !text.empty() && !shutDown_; text = sensor_.BusyText()) {
        if (!messages_.AskRetryCancel(text)) {
            cancelled = true;
            break;
        }
        if (shutDown_) break;  // the user left from the tray while the box was open
        if ((done = again())) break;
    }
    askingBusy_ = false;
    return done;
}

bool Application::ReconnectAfresh() {
    sensor_.Stop();
    return sensor_.Reconnect(*this);
}

void Application::WaitForSensorAtStart() {
    modeBeforeRemoval_ = ModeNoSensor;
    gates_.framesSuspended = 1;
    if (desktop_.SetTimer(SensorWaitTimerId, SensorWaitPeriodMs)) sensorWaitTimerId_ = SensorWaitTimerId;
    desktop_.SetTitle(ProductName() + " - " + PreloadedText(kModeNameFirstId + ModeNoSensor));
    ReleaseSplash();
    ShowTrayIcon();
    if (TrayIcon* tray = Tray(); tray != nullptr) {
        tray->SetTip(ProductName() + "\n" + messages_.Text(kWaitingForSensorTipId));
    }
    MinimizeWindow();
}

bool Application::SensorBack() {
    bool cancelled = false;
    if (sensorMissingAtStart_) {
        // Never seen yet: the whole start-up check, quiet while the camera is still missing.
        if (!sensor_.StartupCheck()) {
            if (!sensor_.SensorMissing()) QuitOnRequest();  // its message has been shown
            return false;
        }
        sensorMissingAtStart_ = false;
        if (BuildFirstGraph(cancelled)) return true;
        if (!cancelled && !shutDown_) messages_.ShowInternalError(sensor_.ErrorText());
        QuitOnRequest();
        return false;
    }
    if (sensor_.Reconnect(*this)) return true;
    // The camera is back but another program took it first: Cancel gives up and ends, as at
    // start-up; a failure for another reason waits on.
    if (RetryWhileBusy([this] { return ReconnectAfresh(); }, cancelled)) return true;
    if (cancelled) QuitOnRequest();
    return false;
}

void Application::OnSensorWaitTick() {
    if (shutDown_ || !WaitingForSensor() || askingBusy_) return;
    if (!SensorBack()) return;
    if (sensorWaitTimerId_ != 0) desktop_.KillTimer(sensorWaitTimerId_);
    sensorWaitTimerId_ = 0;
    graphBuilt_ = true;
    StartStallWatch();

    const int32_t mode = modeBeforeRemoval_;
    if (mode <= ModeInitialized) {
        // Start-up had not finished: it goes on from the first frame.
        modes_.mode = ModeStarting;
        gates_.framesSuspended = 0;
        return;
    }
    if (mode == ModeTrack) {
        // The camera comes back with its power-up settings; tracking needs its own.
        const auto& stages = records_.param.thresholdStages;
        const int32_t level = std::clamp(ThresholdGainLevel(), 0, static_cast<int32_t>(stages.size()) - 1);
        sensor_.ApplyStageSet(stages[static_cast<std::size_t>(level)]);
    }
    modes_.mode = ModeInitialized;
    EnterMode(mode);
}

void Application::OnStallTick() {
    if (shutDown_ || WaitingForSensor() || !graphBuilt_ || askingBusy_) return;
    switch (sensor_.CheckStall()) {
        case StallCheck::Streaming:
            return;
        case StallCheck::Removed:
            WaitForSensor();
            return;
        case StallCheck::Busy: {
            // Another program took the camera while its stream was restarted.
            bool cancelled = false;
            if (RetryWhileBusy([this] { return sensor_.RestartStream(); }, cancelled)) return;
            if (cancelled) {
                QuitOnRequest();
            } else if (!shutDown_) {
                WaitForSensor();
            }
            return;
        }
    }
}

void Application::StartStallWatch() {
    if (stallTimerId_ == 0 && desktop_.SetTimer(StallTimerId, StallCheckPeriodMs)) stallTimerId_ = StallTimerId;
}

void Application::StopStallWatch() {
    if (stallTimerId_ == 0) return;
    desktop_.KillTimer(stallTimerId_);
    stallTimerId_ = 0;
}

}  // namespace zp
