// The desktop services of the program on Qt (and X11 where it runs there): the main and overlay
// windows, timers, posting from any thread, message boxes shown on the main thread for any
// thread, the hot key, cursor, beep, metrics, splash, display changes and the end of the
// session. The parts that belong to other screens (dialogs, the tray icon, the pen-button
// test, the splash picture, the whole-screen pictures) come in through hooks.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <set>
#include <vector>

#include "app/desktop.h"
#include "platform/desktop_mouse_settings.h"
#include "platform/desktop_windows.h"
#include "platform/device_pixels.h"
#include "platform/main_thread_call.h"
#include "platform/main_thread_queue.h"
#include "platform/qt_canvas.h"
#include "platform/window_events.h"
#include "workflows/pen_area.h"

class QScreen;
class QTimer;

namespace zp {

class MessageBox;
class X11HotKey;

class QtDesktop final : public QObject, public Desktop, private WindowHost {
    Q_OBJECT

public:
    // Needs a QApplication; lives on the main thread.
    explicit QtDesktop(QObject* parent = nullptr);
    ~QtDesktop() override;

    // ---- Wiring ---------------------------------------------------------------------------
    void SetEvents(WindowEvents* events) { events_ = events; }
    void SetScreenPainter(ScreenPainter painter) { screenPainter_ = std::move(painter); }
    void SetDialogRunner(std::function<int(DialogId, QWidget* owner)> runner) {
        dialogRunner_ = std::move(runner);
    }
    void SetButtonTestOpener(std::function<void(QWidget* owner)> opener) {
        buttonTestOpener_ = std::move(opener);
    }
    void SetTrayFactory(std::function<TrayCreation(const std::string& tip)> factory) {
        trayFactory_ = std::move(factory);
    }
    const std::function<TrayCreation(const std::string& tip)>& TrayFactory() const { return trayFactory_; }
    // Makes the splash picture from the name start-up passes (the ui layer's splash); while
    // none is set there is no splash.
    void SetSplashMaker(std::function<QImage(const std::string& name)> maker) {
        splashMaker_ = std::move(maker);
    }
    // Shows the pen-screen choice (the ui layer's dialog); without it the user is not asked.
    using PenScreenAsker = std::function<std::optional<std::string>(const MonitorList& monitors,
                                                                     const std::string& current, QWidget* owner)>;
    void SetPenScreenAsker(PenScreenAsker asker) { penScreenAsker_ = std::move(asker); }
    // Told the pen screen's place in the monitor layout now and at every display change (the
    // pointer outputs map onto it). Main thread.
    void SetPenAreaListener(std::function<void(const PenArea&)> listener);
    PenArea CurrentPenArea() const { return penArea_; }
    // The pen screen in Qt's logical coordinates. Main thread.
    QRect PenScreenGeometry() const;
    // The pen screen in the window system's device pixels (its monitor's rectangle). Main thread.
    QRect PenScreenDeviceGeometry() const;
    // The window that owns the coverage question (BoxOwner::CoverageWindow); while there is
    // none, that question goes over the main window. Main thread.
    void SetCoverageWindow(QWidget* window) { coverageWindow_ = window; }
    // Runs `work` on the main thread and waits for it there (at once on the main thread). Once
    // shutdown has cancelled the waits, returns without running it.
    void CallOnMain(const std::function<void()>& work);
    // Scripted answers (the simulator): asked first for every message box, on the thread that
    // shows it; a value is the pressed button and the box is not shown, nullopt shows it.
    using MessageBoxAnswerer = std::function<std::optional<int>(const MessageBoxRequest&)>;
    void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { answerer_ = std::move(answerer); }
    // The same for ChooseFromList: a value is the chosen index (-1 Cancel), nullopt shows it.
    using ListChoiceAnswerer = std::function<std::optional<int>(const std::vector<std::string>& entries)>;
    void SetListChoiceAnswerer(ListChoiceAnswerer answerer) { listAnswerer_ = std::move(answerer); }
    // The length of one counted second of message-box countdowns (tests shorten it).
    void SetCountdownTickMs(int ms) { countdownTickMs_ = ms; }

    MainWindow* Window() const { return mainWindow_; }
    QWidget* Overlay() const { return overlay_; }
    bool HasSplash() const { return !splash_.isNull(); }
    bool TimerRunning(uint32_t id) const;

    // A later start asked for the window (command 40002): restore it when it is hidden or
    // minimised, then bring it forward. Ignored while there is no main window (loading).
    void BringForwardForSecondStart();
    // The session ends or the process is told to terminate: the logic shuts down, the loop ends
    // with 0.
    void EndSession(bool logOff);

    // ---- Desktop --------------------------------------------------------------------------
    int CreateMainWindow() override;
    void DestroyMainWindow() override;
    bool MainWindowExists() const override;
    void SetTitle(const std::string& title) override;
    void ShowMaximized() override;
    void Minimize() override;
    void Hide() override;
    void SetTopmost(bool topmost) override;
    void Activate() override;
    void MoveMainWindow(const DesktopRect& rect) override;
    DesktopSize MainClientSize() const override;
    bool MainClientOrigin(int& x, int& y) const override;
    bool IsMinimized() const override;
    bool IsVisible() const override;
    void Invalidate() override;
    void InvalidateRect(const DesktopRect& rect) override;
    void RepaintNow() override;
    void EnableMenuItem(uint32_t commandId, bool enabled) override;

    int CreateOverlayWindow(const DesktopRect& rect) override;
    void DestroyOverlayWindow() override;
    bool OverlayExists() const override;
    void ShowOverlay() override;
    void HideOverlay() override;
    void InvalidateOverlay() override;
    void MoveOverlayWindow(const DesktopRect& rect) override;

    bool ShowSplash(const std::string& companyName) override;
    void ReleaseSplash() override;

    int ShowMessageBox(const MessageBoxRequest& request) override;
    int RunDialog(DialogId dialog) override;
    int ChooseFromList(const std::string& title, const std::string& text, const std::vector<std::string>& entries,
                       const std::string& okText, const std::string& cancelText) override;
    void OpenButtonTest() override;
    int OpenDocument(const std::string& path) override;

    bool SetTimer(uint32_t id, uint32_t periodMs) override;
    void KillTimer(uint32_t id) override;
    void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void PostQuit(int exitCode) override;
    void CancelWaits() override;
    void ResumeWaits() override;

    bool IsKeyDown(uint32_t virtualKey) const override;
    void SetCursor(CursorKind cursor) override;
    void Beep() override;
    bool RegisterHotKey(int id, uint32_t modifiers, uint32_t virtualKey) override;
    void UnregisterHotKey(int id) override;

    DesktopMetrics Metrics() const override;
    int TextLineHeight() const override;
    DesktopSize MeasureText(const std::string& text) const override;
    std::optional<MouseSettings> ReadMouseSettings() const override;
    bool WriteMouseSettings(const MouseSettings& settings) override;

    MonitorList Monitors() const override;
    void UsePenScreen(const std::string& name) override;
    std::optional<std::string> AskPenScreen(const MonitorList& monitors, const std::string& current) override;

    TrayCreation CreateTrayIcon(const std::string& tip) override;
    void RaiseProcessPriority() override;

private:
    // WindowHost
    bool Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PaintMainWindow(QPainter& painter, QSize client) override;
    void PaintOverlayWindow(QPainter& painter, QSize client) override;
    void KeyEvent(QKeyEvent* event, bool down) override;
    void WindowStateChanged(Qt::WindowStates before) override;
    void VisibilityChanged() override;
    void PointerOver() override;
    void CloseRequested() override;

    int ShowBoxHere(const MessageBoxRequest& request);
    QWidget* OwnerOf(BoxOwner owner) const;
    void PaintScreen(QPainter& painter, const QRect& client, ScreenKind screen, PaintColour background);
    void RefreshMetrics();
    void WatchScreen(QScreen* screen);
    // Re-reads the monitors and the pen screen; a changed layout or pen screen is a display
    // change (the windows follow the pen screen first).
    void OnScreensChanged();
    void ChoosePenScreen();
    void PlaceWindowsOnPenScreen();
    ScreenScale PenScale() const;
    // A rectangle of the logic (device pixels on the pen screen) as a window's logical geometry.
    QRect OnPenScreen(const DesktopRect& rect) const;
    void OnWorkAreaChanged();
    void RunOnMain(std::function<void()> work);
    void ApplyState(Qt::WindowStates state);

    WindowEvents* events_ = nullptr;
    ScreenPainter screenPainter_;
    std::function<int(DialogId, QWidget*)> dialogRunner_;
    std::function<void(QWidget*)> buttonTestOpener_;
    std::function<TrayCreation(const std::string&)> trayFactory_;
    mutable MouseSettingsHome mouseHome_ = MouseSettingsHome::None;
    std::function<QImage(const std::string&)> splashMaker_;
    MessageBoxAnswerer answerer_;
    ListChoiceAnswerer listAnswerer_;

    // Raw pointers, cleared when the widget goes (DestroyMainWindow, or its owner's end).
    MainWindow* mainWindow_ = nullptr;
    QWidget* overlay_ = nullptr;
    // Windows destroyed with deleteLater: they still call this object until the loop deletes
    // them, so the destructor deletes those still alive.
    std::vector<QPointer<QWidget>> retired_;
    QPointer<QWidget> coverageWindow_;
    QImage splash_;
    std::map<uint32_t, QTimer*> timers_;
    std::set<MessageBox*> openBoxes_;
    MainThreadQueue queue_;
    MainThreadCall mainCall_;
    X11HotKey* hotKey_ = nullptr;
    std::set<QScreen*> watchedScreens_;
    QPointer<QScreen> penScreen_;
    std::string penScreenName_;  // the chosen monitor; empty: the primary
    MonitorList monitors_;
    PenArea penArea_;
    // Guarded by originMutex_: other threads map the client origin with it.
    ScreenScale penScale_;
    DesktopRect overlayRect_;  // the overlay's place as the logic last gave it
    std::function<void(const PenArea&)> penAreaListener_;
    PenScreenAsker penScreenAsker_;
    int countdownTickMs_ = 1000;

    std::atomic<bool> minimized_{false};
    std::atomic<bool> visible_{false};
    mutable std::mutex metricsMutex_;
    // The client area's screen position as last seen on the main thread, for other threads.
    mutable std::mutex originMutex_;
    mutable bool originKnown_ = false;
    mutable QPoint clientOrigin_;
    DesktopMetrics metrics_;
    Qt::KeyboardModifiers keyModifiers_ = Qt::NoModifier;
    std::set<uint32_t> keysDown_;

    bool applyingState_ = false;     // our own window-state changes are not system commands
    bool logicMovedWindow_ = false;  // set when the logic minimises, hides or shows meanwhile
    bool cursorSet_ = false;         // set when the logic chose a cursor during WM_SETCURSOR
    CursorKind cursor_ = CursorKind::Arrow;
};

}  // namespace zp
