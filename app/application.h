// The one application object: start-up, the mode machine with its frame dispatcher, the window
// side of the shell, and every way out. It reaches the desktop, the messages, the sensor and
// the workflows only through the interfaces handed to it, so it runs in tests against fakes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/app_messages.h"
#include "app/desktop.h"
#include "app/mouse_settings_guard.h"
#include "app/screen_tuning_panel.h"
#include "app/sensor_port.h"
#include "app/window_procedure.h"
#include "board/board_geometry.h"
#include "capture/frame_sink.h"
#include "settings/lens_table.h"
#include "settings/pen_settings.h"
#include "settings/records.h"
#include "settings/screen_correction.h"
#include "workflows/frame_gates.h"
#include "workflows/mode_state.h"
#include "workflows/shared_int.h"
#include "workflows/workflow_port.h"

namespace zp {

struct AppPorts {
    Desktop& desktop;
    AppMessages& messages;
    SensorPort& sensor;
    WorkflowPort& workflows;
};

// The records of the data files as the application holds them.
struct AppRecords {
    ParamRecord param;
    OptionRecord options;
    AlignmentRecord alignment;
    BoardLayoutRecord boardLayout;
    DisplayAspectRecord displayAspect;
    LensTable lenses;
    ScreenCorrection screenCorrection;
    PenSettings pen;
};

// Status-text ids kept from start-up: the mode names, the prompts and three notices.
// Shown at start-up when no output can move the pointer.
inline constexpr const char* kNoPointerMessage =
    "The pen cannot move the pointer: neither the X server's XTest extension nor the uinput "
    "device (/dev/uinput) can be used.\n\n"
    "On a Wayland desktop (or without X), give your user write access to /dev/uinput, as the "
    "README's section \"Pointer on Wayland\" describes, then start ZorvanePen again. On an X11 "
    "desktop, make sure the X server offers the XTest extension.";
// The tray tip's extra line while tracking cannot move the pointer (a string id).
inline constexpr int32_t kNoPointerTipId = 21320;
// The tray tip's extra line while the program waits for its removed camera (a string id).
inline constexpr int32_t kWaitingForSensorTipId = 21321;

inline constexpr int32_t kModeNameFirstId = 20000;
inline constexpr int32_t kPromptFirstId = 20200;

// Message ids the shell shows.
inline constexpr int32_t kMsgTrayImpossible = 10005;
// How many one-second checks for a tray host pass before a session counts as having none.
inline constexpr int32_t kTrayWaitTicks = 20;
inline constexpr int32_t kMsgSensorDisconnected = 10012;
inline constexpr int32_t kMsgAlignLosingCorners = 10020;
inline constexpr int32_t kMsgAlignFailed = 10021;
inline constexpr int32_t kMsgAlignBad = 10022;
inline constexpr int32_t kMsgAccuracyCoarse = 10023;
inline constexpr int32_t kMsgTooManyHotSpots = 10026;
inline constexpr int32_t kMsgLightChanged = 10030;
inline constexpr int32_t kMsgResolutionChanged = 10040;
inline constexpr int32_t kMsgAspectChanged = 10041;
inline constexpr int32_t kMsgTrackGainChanged = 10042;
inline constexpr int32_t kTextSlowResponse = 20205;
inline constexpr int32_t kTextTracking = 20206;
inline constexpr int32_t kTextAlignFirst = 20209;
inline constexpr int32_t kTextManualFailed = 20305;

inline constexpr int32_t kCornerIndexWhole = 35;  // the pattern shows the whole board

class Application final : public FrameSink {
public:
    explicit Application(const AppPorts& ports);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The process's one application while it runs; null before construction and after Shutdown.
    static Application* Instance();

    // ---- Start-up (main thread) --------------------------------------------------------------
    // The language resources' code ("eng" until the language module sets one).
    void SetLanguageCode(const std::string& code) { languageCode_ = code; }
    const std::string& LanguageCode() const { return languageCode_; }
    // The parameter record from the current folder; false after the file error was shown.
    bool LoadParameters();
    // Main window, start-up data and checks, splash, capture graph, mode 1, hot key. False:
    // the program ends with 0 (the reason has been shown).
    bool CreateMainWindow();
    bool LoadStartupData();
    // Both in one: what happens between the single-instance check and the message loop.
    bool Start();
    // The first frame was handled (ReqMode 3): tray icon, then ContinueStartup.
    void ContinueAfterFirstFrame();
    // Started by the session's autostart entry (set before Start): a camera not plugged in yet
    // is waited for in the tray instead of ending the program with 10011.
    void SetStartedWithSession(bool withSession) { startedWithSession_ = withSession; }
    void OnTrayWaitTick();
    void ContinueStartup();

    // ---- Exit paths ------------------------------------------------------------------------
    // Releases everything that needs the main window and posts the quit; safe to call twice.
    void Shutdown();
    bool IsShutDown() const { return shutDown_; }
    // Asks 10060; on OK Shutdown and quit with 0.
    void ConfirmExit();
    void QuitOnRequest();      // ReqQuit
    void OnGraphNotify();      // MsgGraphNotify
    void OnEndSession(uintptr_t wParam, intptr_t lParam);

    // ---- The sensor's removal and return (main thread) --------------------------------------
    // The sensor went away: capture stops and the program waits in the tray for it to return.
    void WaitForSensor();
    // SensorWaitTimerId, or word that a video device arrived: when the same sensor is back,
    // capture runs again and the program returns to the mode it was in.
    void OnSensorWaitTick();
    bool WaitingForSensor() const { return sensorWaitTimerId_ != 0; }
    // StallTimerId: a camera that has stopped sending frames is handled as removed.
    void OnStallTick();

    // ---- Mode machine (main thread unless said otherwise) ------------------------------------
    bool IsBusy() const;  // any thread
    bool CanEnterMode(int32_t mode) const;
    void EnterMode(int32_t mode);
    // ReqMode above 3: the splash goes, then EnterMode.
    void EnterModeFromRequest(int32_t mode);
    void StartWorkflows();
    void PresentMode();
    // Paints the main window now, with frames dropped meanwhile. Any thread.
    void RepaintNow();
    void PaintMain(Canvas& canvas);
    void PaintOverlay(Canvas& canvas);
    PaintColour ModeBackground() const;

    // ---- FrameSink (capture thread) ---------------------------------------------------------
    void OnMediaType(const BitmapInfoHeader& header) override;
    void OnFrame(uint8_t* bytes, std::size_t length) override;

    // ---- Window side -----------------------------------------------------------------------
    void PointerInput(uint32_t message);
    void MinimizeWindow();
    void RestoreWindow();
    void OnDisplayChange();
    void OnNcCalcSize();
    void ClearSettleState();
    // For the workflows: one-shot wait between sensor changes.
    void StartSettleTimer(uint32_t periodMs);
    // The same start posted from the capture thread, which has already set SettleWaiting: runs
    // only while that wait is still open (a mode change may have cleared it meanwhile).
    void StartPostedSettleTimer(uint32_t periodMs);
    // Stops the timer only; the settle state is the caller's.
    void StopSettleTimer();
    void RunGainLevelDialog();
    void RunDisplayAspectDialog();
    void RunIntroductionDialog();
    // The pen's button settings (the tip-as-button mode); they take effect at once.
    void RunPenButtonDialog();
    // The monitor the projector shows: asked from the user, kept in the data folder.
    void RunPenScreenDialog();
    // No output can move the pointer (set before Start): start-up says so and what to do, and
    // the tray tip says it while tracking.
    void SetPointerUnavailable(bool unavailable) { pointerUnavailable_ = unavailable; }
    bool PointerUnavailable() const { return pointerUnavailable_; }
    // Ctrl+Z at manual alignment's hot spot question: go on to the hot spot check.
    void SkipToHotSpotCheck();
    bool WantsWaitCursor() const { return workflows_.ManualWaitCursor(); }
    // The display aspect the mapping uses now (the display-aspect record's when the workflows
    // have none). Main thread.
    DisplayAspectInUse CurrentDisplayAspect();
    void OpenPanel();
    void ClosePanel();
    void PanelKey(uint32_t virtualKey);

    // ---- State for the workflows and the screens --------------------------------------------
    ModeState& Modes() { return modes_; }
    const ModeState& Modes() const { return modes_; }
    FrameGates& Gates() { return gates_; }
    SharedInt32& LastMessageId() { return lastMessageId_; }
    SharedInt32& SettleCountdown() { return settleCountdown_; }
    SharedInt32& SettleWaiting() { return settleWaiting_; }
    AppRecords& Records() { return records_; }
    const AppRecords& Records() const { return records_; }
    ScreenTuningPanel& Panel() { return panel_; }
    MouseSettingsGuard& MouseGuard() { return mouseGuard_; }
    const BoardGeometry& Board() const { return board_; }
    DesktopSize ScreenSize() const { return {screenWidth_.Load(), screenHeight_.Load()}; }
    const DesktopRect& StatusLineRect() const { return statusRect_; }
    const std::string& StatusLine() const { return statusLine_; }
    void SetStatusLine(const std::string& text) { statusLine_ = text; }
    int32_t ResponseVerdict() const { return responseVerdict_.Load(); }
    // Read by the capture thread's steps; the gain-level dialog changes them on the main thread.
    int32_t AlignGainLevel() const { return alignGainLevel_.load(std::memory_order_acquire); }
    int32_t ThresholdGainLevel() const { return thresholdGainLevel_.load(std::memory_order_acquire); }
    int TextLineHeight() const { return textLineHeight_; }
    std::string PreloadedText(int32_t id) const;
    std::string ProductName() const;
    TrayIcon* Tray() const { return tray_.load(std::memory_order_acquire); }
    bool HasSplash() const { return splash_; }
    WindowProcedure& Procedure() { return procedure_; }
    Desktop& GetDesktop() { return desktop_; }
    AppMessages& Messages() { return messages_; }

private:
    void LoadPreloadedTexts();
    void ApplyBoardGeometry(int screenWidth, int screenHeight);
    void RecordScreenSize();
    void ComputeStatusLineRect();
    void CopyGainLevels();
    // Hands the pen settings to the pointer and tells the sensor check whether the receiver is
    // needed.
    void ApplyPenSettings();
    void ReleaseSplash();
    void WarnNoTrayHost();
    // The kept pen screen, or the user's answer on a first start with several monitors.
    void ChoosePenScreenAtStart();
    void WarnNoPointerOutput();
    bool WindowHiddenOrMinimized() const;

    // Frame dispatch (capture thread).
    void OnFirstFrame();
    void CompleteAutoAlign();
    void CompleteManualAlign();
    void CompleteGainFinding();
    void CompleteTracking();
    // Result 5 of either alignment; false when the user chose to realign.
    bool FinishAlignment(bool manual);
    void RestartManualAlign();

    Desktop& desktop_;
    AppMessages& messages_;
    SensorPort& sensor_;
    WorkflowPort& workflows_;
    WindowProcedure procedure_;

    ModeState modes_;
    FrameGates gates_;
    SharedInt32 lastMessageId_{0};
    SharedInt32 settleCountdown_{0};
    SharedInt32 settleWaiting_{0};
    uint32_t settleTimerId_ = 0;  // 0 while the timer is not running
    SharedInt32 responseVerdict_{0};
    SharedInt32 screenWidth_{0};
    SharedInt32 screenHeight_{0};

    AppRecords records_;
    std::map<int32_t, std::string> preloaded_;
    std::string statusLine_;
    DesktopRect statusRect_{};
    std::string languageCode_ = "eng";
    int textLineHeight_ = 16;
    BoardGeometry board_;
    std::atomic<int32_t> alignGainLevel_{1};
    std::atomic<int32_t> thresholdGainLevel_{1};
    // Counts mode switches, so that a step that waited on a message box can tell the user switched.
    std::atomic<uint32_t> modeSwitches_{0};
    ScreenTuningPanel panel_;
    MouseSettingsGuard mouseGuard_;

    std::unique_ptr<TrayIcon> trayOwner_;
    std::atomic<TrayIcon*> tray_{nullptr};
    bool trayCreated_ = false;
    uint32_t trayWaitTimerId_ = 0;
    int32_t trayWaitTicks_ = 0;
    bool splash_ = false;
    bool pointerUnavailable_ = false;
    bool mainWindowCreated_ = false;
    bool overlayCreated_ = false;
    bool graphBuilt_ = false;
    bool hotKeyRegistered_ = false;
    bool shutDown_ = false;
    // A stored alignment of grade Coarse or Good was put in place at start-up: the session
    // starts aligned only then.
    bool storedAlignmentInPlace_ = false;
    uint32_t sensorWaitTimerId_ = 0;    // 0 while the sensor is there
    int32_t modeBeforeRemoval_ = 0;     // the mode to return to when it is back
    uint32_t stallTimerId_ = 0;         // 0 while capture does not run
    void StartStallWatch();
    void StopStallWatch();
    // A camera another program holds: while the last attempt failed for that, the user is told
    // who holds it and chooses Retry (`again` runs) or Cancel (`cancelled` set). True once
    // `again` succeeded; false when it failed for another reason or the user cancelled.
    bool RetryWhileBusy(const std::function<bool()>& again, bool& cancelled);
    // Builds and runs the graph of the sensor the start-up check bound (a busy camera asks
    // Retry/Cancel) and lets start-up go on from its first frame; false when it cannot run.
    bool BuildFirstGraph(bool& cancelled);
    // A start with the session before the camera is plugged in: the tray icon, and the wait.
    void WaitForSensorAtStart();
    // While waiting: true once the sensor is back and capture runs.
    bool SensorBack();
    void ShowTrayIcon();
    bool startedWithSession_ = false;
    bool sensorMissingAtStart_ = false;  // until the start-up check finds it
    // Stops what is left of the sensor and binds and builds it afresh.
    bool ReconnectAfresh();
    bool askingBusy_ = false;  // the Retry/Cancel box is open: the timers wait for it
};

}  // namespace zp
