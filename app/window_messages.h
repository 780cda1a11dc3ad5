// The vocabulary of the main window procedure: message, command, system-command, timer, request
// and virtual-key values. They keep the classic desktop values so that the window procedure reads
// like the original protocol (a second instance still sends command 40002, a key is still 0x0D).
// The Qt layer translates its events into these values and calls WindowProcedure::Handle.
#pragma once

#include <cstdint>

namespace zp {

// ---- Messages --------------------------------------------------------------------------------
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_PAINT = 0x000F;         // not through Handle: see WindowProcedure::Paint
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_ENDSESSION = 0x0016;    // wParam 1 ending; lParam bit 31 log-off
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E; // the screen's geometry changed
inline constexpr uint32_t WM_NCCALCSIZE = 0x0083;    // the main window's frame changed size
inline constexpr uint32_t WM_KEYDOWN = 0x0100;       // wParam = virtual key
inline constexpr uint32_t WM_KEYUP = 0x0101;         // wParam = virtual key
inline constexpr uint32_t WM_COMMAND = 0x0111;       // low 16 bits of wParam = command id
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;    // wParam = SC_* value
inline constexpr uint32_t WM_TIMER = 0x0113;         // wParam = timer id
inline constexpr uint32_t WM_INITMENU = 0x0116;      // a menu of the main window is about to open
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr uint32_t WM_HOTKEY = 0x0312;        // wParam = hot key id (40005)
inline constexpr uint32_t WM_APP = 0x8000;

inline constexpr uint32_t MsgGraphNotify = WM_APP + 1;   // capture graph event (sensor removed)
inline constexpr uint32_t MsgAppRequest = WM_APP + 2;    // wParam = AppRequest, lParam = argument
inline constexpr uint32_t MsgTrayCallback = WM_APP + 10; // wParam = icon id, lParam = mouse msg
inline constexpr uint32_t MsgSessionEnd = WM_APP + 11;   // the user's session ends
inline constexpr uint32_t MsgVideoDeviceAdded = WM_APP + 12;  // a video device was plugged in

// Bit 31 of WM_ENDSESSION's lParam: the user logs off.
inline constexpr intptr_t ENDSESSION_LOGOFF = static_cast<intptr_t>(0x80000000u);

// ---- MsgAppRequest types -------------------------------------------------------------------
enum AppRequest : uint32_t {
    ReqMode = 0,            // lParam 3: continue start-up; 4-8 or 11: EnterMode(lParam)
    ReqTrackingNotice = 1,  // lParam 8: the "tracking" notice
    ReqActivate = 3,
    ReqQuit = 5,
    // Work of the pen workflows that the desktop allows only on the main thread.
    ReqSettleTimer = 6,     // lParam > 0: start the settle timer with that period; 0: stop it
    ReqShowOverlay = 7,
    ReqCursor = 8,          // lParam 1: wait cursor, 0: arrow
    ReqBeep = 9,
};

// ---- System commands (WM_SYSCOMMAND wParam) ------------------------------------------------
inline constexpr uintptr_t SC_MINIMIZE = 0xF020;
inline constexpr uintptr_t SC_MAXIMIZE = 0xF030;
inline constexpr uintptr_t SC_RESTORE = 0xF120;

// ---- Command ids (menu 101, tray menu 102, hot key, second instance) ---------------------
inline constexpr uint32_t CmdExit = 40001;             // "E&xit\tCtrl+Alt+X"
inline constexpr uint32_t CmdRestore = 40002;          // tray double-click, second instance
inline constexpr uint32_t CmdAutoAlign = 40003;        // "&Auto Alignment\tCtrl+A"
inline constexpr uint32_t CmdManualAlign = 40004;      // "&Manual Alignment\tCtrl+M"
inline constexpr uint32_t CmdFindGain = 40005;         // "&Find Threshold\tCtrl+G"; hot key id
inline constexpr uint32_t CmdTrack = 40006;            // "&Track Spot\tCtrl+T"
inline constexpr uint32_t CmdOptions = 40007;          // "&Common Setting..."
inline constexpr uint32_t CmdGainLevel = 40008;        // "Gain &Level Setting..."
inline constexpr uint32_t CmdReserved40009 = 40009;    // no item; enabled like the settings
inline constexpr uint32_t CmdDisplayAspect = 40010;    // "Display Aspect..."
inline constexpr uint32_t CmdButtonTest = 40011;       // "Test &Button\tF2"
inline constexpr uint32_t CmdSystemAspect = 40012;     // "Show &System Aspect"
inline constexpr uint32_t CmdAccuracy = 40013;         // "Show &Accuracy"
inline constexpr uint32_t CmdHelp = 40014;             // "&Help...\tF1"
inline constexpr uint32_t CmdIntroduction = 40015;     // "Introduction..."
inline constexpr uint32_t CmdVersion = 40016;          // "&Version.."
inline constexpr uint32_t CmdPenButton = 40020;        // "&Pen Button..."
inline constexpr uint32_t CmdPenScreen = 40021;        // "Pen &Screen..."

// The hot key Ctrl+Alt+Shift+G: id 40005, modifier mask 7 (Alt 1 | Ctrl 2 | Shift 4), key 'G'.
inline constexpr int HotKeyId = 40005;
inline constexpr uint32_t MOD_ALT = 0x1;
inline constexpr uint32_t MOD_CONTROL = 0x2;
inline constexpr uint32_t MOD_SHIFT = 0x4;

// ---- Timers --------------------------------------------------------------------------------
inline constexpr uint32_t SettleTimerId = 7626;
inline constexpr uint32_t TrayWaitTimerId = 1127;
inline constexpr uint32_t TrayWaitPeriodMs = 1000;
// While the sensor is away: how often the program looks for it.
inline constexpr uint32_t SensorWaitTimerId = 1128;
inline constexpr uint32_t SensorWaitPeriodMs = 1000;
// While capture runs: how often the program checks that frames still come.
inline constexpr uint32_t StallTimerId = 1129;
inline constexpr uint32_t StallCheckPeriodMs = 500;

// ---- Virtual keys --------------------------------------------------------------------------
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_A = 0x41;
inline constexpr uint32_t VK_E = 0x45;
inline constexpr uint32_t VK_G = 0x47;
inline constexpr uint32_t VK_M = 0x4D;
inline constexpr uint32_t VK_T = 0x54;
inline constexpr uint32_t VK_X = 0x58;
inline constexpr uint32_t VK_Z = 0x5A;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F2 = 0x71;
inline constexpr uint32_t VK_F5 = 0x74;

}  // namespace zp
