// Start-up of the application and every way out of it.
#include "app/application.h"

#include <algorithm>
#include <atomic>

#include "app/tray_notice_file.h"
#include "app/window_messages.h"
#include "settings/data_files.h"
#include "settings/wide_text.h"

namespace zp {

namespace {
std::atomic<Application*> g_application{nullptr};

// Ids preloaded at start-up: the mode names, the prompts, three notices and the request to step
// aside from the screen during auto alignment.
constexpr std::array<int32_t, 4> kNoticeIds{20300, 20306, 10027, 20210};
}  // namespace

Application::Application(const AppPorts& ports)
    : desktop_(ports.desktop),
      messages_(ports.messages),
      sensor_(ports.sensor),
      workflows_(ports.workflows),
      procedure_(*this) {
    g_application.store(this, std::memory_order_release);
}

Application::~Application() {
    // Only reached without Shutdown when start-up ended before the window existed; the capture
    // graph must not outlive the sink it calls.
    if (!shutDown_) {
        desktop_.CancelWaits();
        sensor_.Stop();
    }
    Application* self = this;
    g_application.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

Application* Application::Instance() { return g_application.load(std::memory_order_acquire); }

std::string Application::ProductName() const { return ToUtf8(records_.param.productName); }

std::string Application::PreloadedText(int32_t id) const {
    auto it = preloaded_.find(id);
    return it == preloaded_.end() ? std::string() : it->second;
}

// ---- Start-up --------------------------------------------------------------------------------

bool Application::Start() {
    if (!LoadParameters()) return false;
    return CreateMainWindow();
}

bool Application::LoadParameters() {
    const FileResult result = ReadParamRecord(kParamFileName, records_.param);
    if (result != FileResult::Ok) {
        messages_.ShowFileError(kParamFileName);
        return false;
    }
    return true;
}

bool Application::CreateMainWindow() {
    // The window and every size the start-up reads belong to the pen screen.
    ChoosePenScreenAtStart();
    if (const int error = desktop_.CreateMainWindow(); error != 0) {
        messages_.ShowSystemError(error);
        return false;
    }
    mainWindowCreated_ = true;

    if (!LoadStartupData()) {
        if (overlayCreated_) {
            desktop_.DestroyOverlayWindow();
            overlayCreated_ = false;
        }
        desktop_.DestroyMainWindow();
        mainWindowCreated_ = false;
        return false;
    }

    splash_ = desktop_.ShowSplash(ToUtf8(records_.param.companyName));
    desktop_.ShowMaximized();
    RepaintNow();

    if (sensorMissingAtStart_) {
        WaitForSensorAtStart();
    } else {
        bool cancelled = false;
        if (!BuildFirstGraph(cancelled)) {
            if (!cancelled) messages_.ShowInternalError(sensor_.ErrorText());
            Shutdown();
            return false;
        }
    }

    // A hot key another program holds is simply not available.
    hotKeyRegistered_ = desktop_.RegisterHotKey(HotKeyId, MOD_ALT | MOD_CONTROL | MOD_SHIFT, VK_G);
    if (pointerUnavailable_) WarnNoPointerOutput();
    return true;
}

bool Application::LoadStartupData() {
    LoadPreloadedTexts();
    textLineHeight_ = desktop_.TextLineHeight();

    const DesktopMetrics metrics = desktop_.Metrics();
    ApplyBoardGeometry(metrics.screen.width, metrics.screen.height);

    LoadOptionRecord(kOptionFileName, records_.options);
    LoadAlignmentRecord(kAlignmentFileName, records_.alignment);
    CopyGainLevels();
    RecordScreenSize();

    if (ReadBoardLayoutRecord(kBoardLayoutFileName, records_.boardLayout) != FileResult::Ok) {
        messages_.ShowFileError(kBoardLayoutFileName);
        return false;
    }
    LoadDisplayAspectRecord(kDisplayAspectFileName, records_.displayAspect, metrics.screen.width,
                            metrics.screen.height);
    const BoardLayoutRecord& layout = records_.boardLayout;
    workflows_.LayOutPattern(
        LayoutValues{layout.xOffset, layout.yOffset, layout.cellWidth, layout.cellHeight, layout.extra});
    if (!ReadLensTable(kLensTableFileName, records_.lenses)) {
        messages_.ShowFileError(kLensTableFileName);
        return false;
    }
    // With the lens table loaded: gain finding and tracking may run on a usable stored
    // alignment without going through an alignment first. An unusable record's defaults (a
    // 4:3 display, no pose) are not forced on a fresh session.
    storedAlignmentInPlace_ =
        records_.alignment.grade >= kGradeCoarse && workflows_.RestoreStoredAlignment();
    records_.screenCorrection = LoadScreenCorrection(kScreenCorrectionFileName,
                                                     metrics.screen.width, metrics.screen.height);
    records_.pen = LoadPenSettings(kPenSettingsFileName);
    ApplyPenSettings();
    panel_.Reset(desktop_.MainClientSize());

    const DesktopRect screenRect{0, 0, metrics.screen.width, metrics.screen.height};
    if (const int error = desktop_.CreateOverlayWindow(screenRect); error != 0) {
        messages_.ShowSystemError(error);
        return false;
    }
    overlayCreated_ = true;

    // A start with the session may come before the camera is plugged in: it waits for it.
    sensor_.SetWaitWhenMissing(startedWithSession_);
    if (!sensor_.StartupCheck()) {
        if (!startedWithSession_ || !sensor_.SensorMissing()) return false;
        sensorMissingAtStart_ = true;
    }

    desktop_.SetTitle(ProductName());
    return true;
}

void Application::LoadPreloadedTexts() {
    preloaded_.clear();
    for (int32_t m = 0; m < kModeCount; ++m) {
        preloaded_[kModeNameFirstId + m] = messages_.Text(kModeNameFirstId + m);
    }
    for (int32_t p = 0; p <= 8; ++p) preloaded_[kPromptFirstId + p] = messages_.Text(kPromptFirstId + p);
    for (int32_t id : kNoticeIds) preloaded_[id] = messages_.Text(id);
}

void Application::ApplyBoardGeometry(int screenWidth, int screenHeight) {
    board_ = BoardGeometryForScreen(screenWidth, screenHeight);
    workflows_.SetBoardGeometry(board_);
}

void Application::RecordScreenSize() {
    const DesktopMetrics metrics = desktop_.Metrics();
    screenWidth_ = metrics.screen.width;
    screenHeight_ = metrics.screen.height;
}

void Application::CopyGainLevels() {
    // A step reads the level more than once: it changes between steps, not inside one.
    const StepStateChange change(gates_);
    alignGainLevel_.store(records_.options.alignGainLevel, std::memory_order_release);
    thresholdGainLevel_.store(records_.options.findGainLevel, std::memory_order_release);
}

bool Application::BuildFirstGraph(bool& cancelled) {
    bool built = sensor_.BuildGraph(*this);
    if (!built) built = RetryWhileBusy([this] { return ReconnectAfresh(); }, cancelled);
    if (!built) return false;
    graphBuilt_ = true;
    StartStallWatch();
    modes_.mode = ModeStarting;
    return true;
}

void Application::ContinueAfterFirstFrame() {
    ShowTrayIcon();
    ContinueStartup();
}

void Application::ShowTrayIcon() {
    if (!trayCreated_) {
        trayCreated_ = true;
        TrayCreation creation = desktop_.CreateTrayIcon(ProductName());
        if (creation.impossible) {
            creation.icon.reset();
            WarnNoTrayHost();
        }
        trayOwner_ = std::move(creation.icon);
        tray_.store(trayOwner_.get(), std::memory_order_release);
    }
    TrayIcon* tray = Tray();
    if (tray != nullptr && !tray->IsShown() && desktop_.SetTimer(TrayWaitTimerId, TrayWaitPeriodMs)) {
        // The taskbar may not be up yet (a start with the session), or the desktop has none
        // (stock GNOME). Nothing waits for it: the icon is added whenever a host appears, and
        // the check only decides whether to tell the user there is none.
        trayWaitTicks_ = 0;
        trayWaitTimerId_ = TrayWaitTimerId;
    }
}

void Application::OnTrayWaitTick() {
    if (trayWaitTimerId_ == 0) return;
    const int32_t before = trayWaitTicks_++;
    TrayIcon* tray = Tray();
    if (before >= kTrayWaitTicks || tray == nullptr || tray->RetryAdd()) {
        desktop_.KillTimer(trayWaitTimerId_);
        trayWaitTimerId_ = 0;
        if (tray != nullptr && !tray->IsShown() && !tray->HostPresent()) WarnNoTrayHost();
    }
}

// No tray icon can be made, or no tray host came up in the first seconds: the session has none.
// An icon made stays ready for a host that comes later; without one the window minimizes to the
// taskbar. The user is told once per desktop, not at every start.
void Application::WarnNoTrayHost() {
    const std::string desktop = CurrentDesktopName();
    if (TrayNoticeShown(kTrayNoticeFileName, desktop)) return;
    messages_.ShowWarning(kMsgTrayImpossible);
    RememberTrayNotice(kTrayNoticeFileName, desktop);
}

void Application::ContinueStartup() {
    ReleaseSplash();
    desktop_.RaiseProcessPriority();
    StartWorkflows();
}

void Application::ReleaseSplash() {
    if (!splash_) return;
    splash_ = false;
    desktop_.ReleaseSplash();
}

// ---- Exit paths ----------------------------------------------------------------------------

void Application::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    gates_.framesSuspended = 1;
    workflows_.PointerReleaseButtons();

    ReleaseSplash();
    if (hotKeyRegistered_) {
        desktop_.UnregisterHotKey(HotKeyId);
        hotKeyRegistered_ = false;
    }

    mouseGuard_.Restore(desktop_);
    if (panel_.IsDirty() && WriteScreenCorrection(kScreenCorrectionFileName, records_.screenCorrection)) {
        panel_.SetDirty(false);
    }
    {
        const StepStateChange change(gates_);
        workflows_.ClearHotSpots();
    }
    ClearSettleState();

    // A capture-thread box or repaint waiting for this thread is released before capture is
    // stopped, so the stop cannot wait forever on it. The graph stops before the tray icon goes,
    // because the frame dispatcher may still be using the icon until then.
    desktop_.CancelWaits();
    StopStallWatch();
    sensor_.Stop();
    graphBuilt_ = false;
    tray_.store(nullptr, std::memory_order_release);
    trayOwner_.reset();
    if (overlayCreated_) {
        desktop_.DestroyOverlayWindow();
        overlayCreated_ = false;
    }

    if (trayWaitTimerId_ != 0) {
        desktop_.KillTimer(trayWaitTimerId_);
        trayWaitTimerId_ = 0;
    }
    if (sensorWaitTimerId_ != 0) {
        desktop_.KillTimer(sensorWaitTimerId_);
        sensorWaitTimerId_ = 0;
    }

    if (mainWindowCreated_) {
        desktop_.DestroyMainWindow();
        mainWindowCreated_ = false;
        // What the window's destruction does: end the message loop.
        desktop_.PostQuit(0);
    }

    Application* self = this;
    g_application.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void Application::ConfirmExit() {
    if (shutDown_) return;
    if (!messages_.ConfirmClose()) return;
    Shutdown();
    desktop_.PostQuit(0);
}

void Application::QuitOnRequest() {
    gates_.SuspendFrames(1);
    Shutdown();
    desktop_.PostQuit(0);
}

void Application::OnGraphNotify() {
    if (shutDown_ || !sensor_.IsSensorLost()) return;
    WaitForSensor();
}

void Application::OnEndSession(uintptr_t wParam, intptr_t lParam) {
    if (wParam != 0 || (lParam & ENDSESSION_LOGOFF) != 0) Shutdown();
}

}  // namespace zp
