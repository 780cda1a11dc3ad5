// The narrow set of desktop services the application logic uses. The logic (app/ and the layers
// below it) is Qt-free and talks only to these classes; platform/ implements them with Qt and
// X11, and tests use tests/support/fake_desktop.h.
//
// Inbound traffic (keys, mouse buttons, commands, timers, posted requests, paints) goes the other
// way: the Qt layer calls app/window_procedure.h with the original message, command and
// virtual-key values listed in app/window_messages.h.
//
// Threads: every method is for the main (Qt GUI) thread unless its comment says "any thread".
// The "any thread" calls made on the capture thread are either fire-and-forget (post, invalidate,
// hide) or hand the work to the main thread and wait for it there (synchronous repaint, message
// box). CancelWaits() releases every such wait at once and makes later ones return at once, so
// shutdown can stop capture without a deadlock.
//
// Texts are UTF-8. Sizes and positions are device pixels. Colours are 8-bit RGB.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zp {

struct DesktopRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const DesktopRect&) const = default;
};

struct DesktopSize {
    int width = 0;
    int height = 0;
    bool operator==(const DesktopSize&) const = default;
};

struct PaintColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const PaintColour&) const = default;
};

// Message box styles: the standard icon and button values, combined by OR.
namespace box {
inline constexpr uint32_t kOk = 0x00;
inline constexpr uint32_t kOkCancel = 0x01;
inline constexpr uint32_t kAbortRetryIgnore = 0x02;
inline constexpr uint32_t kYesNoCancel = 0x03;
inline constexpr uint32_t kYesNo = 0x04;
inline constexpr uint32_t kRetryCancel = 0x05;
inline constexpr uint32_t kButtonMask = 0x0F;
inline constexpr uint32_t kIconHand = 0x10;         // error
inline constexpr uint32_t kIconQuestion = 0x20;
inline constexpr uint32_t kIconExclamation = 0x30;  // warning
inline constexpr uint32_t kIconAsterisk = 0x40;     // information
inline constexpr uint32_t kIconMask = 0xF0;

inline constexpr uint32_t kError = kIconHand | kOk;              // 16
inline constexpr uint32_t kWarning = kIconExclamation | kOk;     // 48
inline constexpr uint32_t kInformation = kIconAsterisk | kOk;    // 64
inline constexpr uint32_t kQuestion = kIconQuestion | kYesNo;    // 36
inline constexpr uint32_t kCloseQuestion = kIconQuestion | kOkCancel;  // 33

// Pressed-button ids (the result of a box). kNone: no button, the wait was cancelled.
inline constexpr int kNone = 0;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace box

// Which window owns a message box.
enum class BoxOwner { MainWindow, OverlayWindow, CoverageWindow, NoOwner };

// A fully composed message box. The composing (numbers, exit notice, caption) is done by the
// message functions of text/; the desktop only shows it.
struct MessageBoxRequest {
    std::string text;             // may contain the rich-text mark-up of the message box
    std::string caption;          // the product name
    uint32_t style = box::kInformation;
    int countdownSeconds = 0;     // 0: none; else the default button is pressed when it ends
    bool topmost = true;
    BoxOwner owner = BoxOwner::MainWindow;
    std::string details;          // expandable details; empty for none
    std::string detailsCaption;   // caption of the details toggle; empty for the default
    std::function<void()> onHelp; // non-empty: a help button that calls it
    std::map<int, std::string> buttonCaptions;  // by button id (strings 9001-9009)
    int32_t messageId = 0;        // the string-table number of the text; 0 for none
};

// Modal dialogs, by their resource id. RunDialog answers the dialog's close code.
enum class DialogId : int {
    Option = 104,         // common settings; 1 OK, 2 Cancel
    Version = 105,
    Introduction = 106,   // 1 when left with its "open the introduction" button
    DisplayAspect = 110,  // 1 when the display aspect changed so that alignment data must follow
    GainLevel = 112,      // 1 OK, 2 Cancel; the logic re-reads the option record either way
    PenButton = 120,      // the pen's button settings; 1 when they were changed and written
};

enum class CursorKind { Arrow, Wait };

// What the ui layer draws when the logic's painter asks for a whole screen.
enum class ScreenKind {
    Splash,         // the splash picture, centred in the client area
    PatternDimmed,  // the alignment pattern, dimmed (idle mode)
    AutoAlign,      // the auto alignment screen
    ManualAlign,    // the manual alignment screen
    Tracking,       // the tracking screen (the logic adds the tuning panel on top)
    GainOverlay,    // the gain screen, on the overlay window
};

// The desktop's double-click and drag settings, in ms and pixels.
struct MouseSettings {
    int doubleClickTime = 0;
    int doubleClickWidth = 0;
    int doubleClickHeight = 0;
    int dragWidth = 0;
    int dragHeight = 0;
    bool operator==(const MouseSettings&) const = default;
};

// Every size and position the logic sees is on the pen screen (the monitor the projector shows),
// relative to its top-left corner; the desktop places the windows there.
struct DesktopMetrics {
    DesktopSize screen;       // the whole pen screen
    DesktopRect workArea;     // the pen screen without panels and docks
    int menuHeight = 0;       // height of a one-line menu bar
    int captionHeight = 0;    // height of a window caption
    int borderWidth = 0;      // width of a window border
};

// One monitor of the desktop, as the window system names and places it (its pixels; the layout
// may reach negative offsets).
struct MonitorInfo {
    std::string name;
    DesktopRect rect;
    bool primary = false;
    bool operator==(const MonitorInfo&) const = default;
};
using MonitorList = std::vector<MonitorInfo>;

// Painting surface handed to the logic's painters during a paint of the main window (or of the
// overlay window). Only valid during that call, on the main thread.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual DesktopSize ClientSize() const = 0;
    virtual void FillRect(const DesktopRect& rect, PaintColour colour) = 0;
    // A bumped edge: raised outer, sunken inner, on all four sides.
    virtual void DrawBumpEdge(const DesktopRect& rect) = 0;
    // Text in the main window font, top-left at (x, y), transparent background.
    virtual void DrawText(int x, int y, const std::string& text, PaintColour colour) = 0;
    // A whole screen drawn by the ui layer; background is the mode background (light grey while
    // an alignment waits for the user, else white).
    virtual void DrawScreen(ScreenKind screen, PaintColour background) = 0;
};

// The notification-area icon. Created through Desktop::CreateTrayIcon.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual bool IsShown() const = 0;    // visible in the notification area
    // A tray host (the panel's notification area) runs on the desktop now. A panel that starts
    // after the program is not there yet; the start-up waits for it before giving up.
    virtual bool HostPresent() const { return true; }
    virtual bool RetryAdd() = 0;         // true when the icon is shown afterwards
    virtual void HideIntoTray() = 0;     // hide the main window; the icon brings it back
    virtual void BringBackFromTray() = 0;
    virtual void SetTip(const std::string& tip) = 0;
    // Any thread.
    virtual void ShowBalloon(const std::string& title, const std::string& text, int seconds) = 0;
    // MsgTrayCallback, when the platform delivers one.
    virtual void OnNotify(uintptr_t /*iconId*/, intptr_t /*mouseMessage*/) {}
};

struct TrayCreation {
    std::unique_ptr<TrayIcon> icon;  // null: no tray icon
    bool impossible = false;         // true: the desktop can never have one (warn the user)
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // ---- Main window -------------------------------------------------------------------
    // Creates the hidden main window (title "ZorvanePen", menu 101, white background, placed on
    // the work area). Answers 0 on success, else a system error code for ShowSystemError.
    virtual int CreateMainWindow() = 0;
    // Destroys the main window. Does not call back into the logic; the caller posts the quit.
    virtual void DestroyMainWindow() = 0;
    virtual bool MainWindowExists() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void ShowMaximized() = 0;
    virtual void Minimize() = 0;
    virtual void Hide() = 0;
    virtual void SetTopmost(bool topmost) = 0;
    // Focus, activate, bring to the foreground (and to the top of the z-order).
    virtual void Activate() = 0;
    virtual void MoveMainWindow(const DesktopRect& rect) = 0;  // without repainting
    virtual DesktopSize MainClientSize() const = 0;
    // Screen position of the main window's client area; false while there is no main window
    // (the caller then assumes the client area starts below caption and menu). Any thread.
    virtual bool MainClientOrigin(int& x, int& y) const {
        (void)x;
        (void)y;
        return false;
    }
    // Any thread.
    virtual bool IsMinimized() const = 0;
    virtual bool IsVisible() const = 0;
    // Any thread: schedules a paint of the whole client area (rect: only that part).
    virtual void Invalidate() = 0;
    virtual void InvalidateRect(const DesktopRect& rect) = 0;
    // Any thread: paints the main window now through the logic's painter and returns when it is
    // done. From another thread the paint is handed to the main thread and waited for; after
    // CancelWaits() it returns without painting.
    virtual void RepaintNow() = 0;
    virtual void EnableMenuItem(uint32_t commandId, bool enabled) = 0;

    // ---- Overlay window (full-screen, topmost, owned by the main window, hidden) ----------
    virtual int CreateOverlayWindow(const DesktopRect& rect) = 0;  // 0 or a system error code
    virtual void DestroyOverlayWindow() = 0;
    virtual bool OverlayExists() const = 0;
    virtual void ShowOverlay() = 0;
    virtual void HideOverlay() = 0;         // any thread
    virtual void InvalidateOverlay() = 0;   // any thread
    virtual void MoveOverlayWindow(const DesktopRect& rect) = 0;  // without repainting

    // ---- Splash (the main window paints only the splash while one exists) --------------
    virtual bool ShowSplash(const std::string& companyName) = 0;
    virtual void ReleaseSplash() = 0;

    // ---- Messages and dialogs -----------------------------------------------------------
    // Any thread. Shows the box (modal) and answers the pressed button id, or box::kNone when
    // the wait was cancelled.
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
    virtual int RunDialog(DialogId dialog) = 0;
    virtual void OpenButtonTest() = 0;  // the pen-button test window
    // A modal list to pick one entry from, with OK and Cancel: the index chosen, or -1.
    virtual int ChooseFromList(const std::string& title, const std::string& text,
                               const std::vector<std::string>& entries, const std::string& okText,
                               const std::string& cancelText) {
        (void)title, (void)text, (void)entries, (void)okText, (void)cancelText;
        return -1;
    }
    // Opens a document with the desktop's default application. 0 on success, else a launch
    // error code (2 not found, 5 access denied, 31 no application, ...).
    virtual int OpenDocument(const std::string& path) = 0;

    // ---- Timers, posting, quitting ------------------------------------------------------
    // Starts or restarts a repeating timer; each expiry delivers WM_TIMER (wParam = id).
    virtual bool SetTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void KillTimer(uint32_t id) = 0;
    // Any thread: delivers (msg, wParam, lParam) to the window procedure on the main thread,
    // later, in posting order. Used for MsgAppRequest, MsgGraphNotify and WM_COMMAND.
    virtual void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // Any thread: ends the main loop with the code once the current message is handled.
    virtual void PostQuit(int exitCode) = 0;
    // Any thread: releases every pending cross-thread wait and makes later ones return at once.
    virtual void CancelWaits() = 0;
    // Main thread, once the capture thread has stopped: waits work again (a program that goes on
    // after its camera was removed).
    virtual void ResumeWaits() {}

    // ---- Input and feedback -------------------------------------------------------------
    // Whether a key is held right now (VK_CONTROL 0x11, VK_MENU 0x12, VK_SHIFT 0x10).
    virtual bool IsKeyDown(uint32_t virtualKey) const = 0;
    virtual void SetCursor(CursorKind cursor) = 0;
    virtual void Beep() = 0;  // the exclamation sound
    // System-wide hot key; modifiers: 1 Alt, 2 Ctrl, 4 Shift. Delivers WM_HOTKEY (wParam = id).
    virtual bool RegisterHotKey(int id, uint32_t modifiers, uint32_t virtualKey) = 0;
    virtual void UnregisterHotKey(int id) = 0;

    // ---- Desktop facts and settings -----------------------------------------------------
    virtual DesktopMetrics Metrics() const = 0;  // any thread
    virtual int TextLineHeight() const = 0;       // the main window font's character height
    virtual DesktopSize MeasureText(const std::string& text) const = 0;  // main window font
    // The desktop's double-click and drag settings; nullopt where none is reachable.
    virtual std::optional<MouseSettings> ReadMouseSettings() const = 0;
    virtual bool WriteMouseSettings(const MouseSettings& settings) = 0;

    // ---- Monitors ---------------------------------------------------------------------------
    // The desktop's monitors now; one primary of the screen's size where the window system
    // tells no more.
    virtual MonitorList Monitors() const {
        const DesktopSize size = Metrics().screen;
        return {MonitorInfo{"", {0, 0, size.width, size.height}, true}};
    }
    // Makes the monitor of that name the pen screen (the primary one when none has the name).
    // Moves the windows there and reports a display change when the pen screen changed.
    virtual void UsePenScreen(const std::string& name) { (void)name; }
    // Asks the user which monitor is the projected one (`current` preselected); the chosen
    // monitor's name, or nullopt when the user cancelled.
    virtual std::optional<std::string> AskPenScreen(const MonitorList& monitors, const std::string& current) {
        (void)monitors;
        (void)current;
        return std::nullopt;
    }

    // ---- Tray and priorities ------------------------------------------------------------
    virtual TrayCreation CreateTrayIcon(const std::string& tip) = 0;
    virtual void RaiseProcessPriority() {}
};

}  // namespace zp
