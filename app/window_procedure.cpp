/*
 * Turns desktop-style messages into calls on the Application. Handle switches on the message and
 * clears result.defaultProcessing for the messages it handles fully. It hands commands, hot keys,
 * keys, timers, system commands and posted requests to helper methods. Most cases first check
 * IsShutDown, but WM_DESTROY, MsgSessionEnd, timers, graph events, device arrival and tray
 * callbacks are passed on regardless. Key shortcuts repeat menu commands: a key that switches mode
 * beeps when CanEnterMode refuses, while a menu command calls EnterMode directly.
 */
#include "app/window_procedure.h"

#include "app/application.h"
#include "app/menu_rules.h"

namespace zp {

MessageResult WindowProcedure::Handle(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    MessageResult result;
    switch (message) {
        case WM_DESTROY:
            // Default processing stays on here; PostQuit with 0 ends the message loop.
            app_.GetDesktop().PostQuit(0);
            break;
        case WM_CLOSE:
            // Closing always goes through ConfirmExit; clearing default processing keeps the close
            // from happening on its own.
            app_.ConfirmExit();
            result.defaultProcessing = false;
            break;
        case WM_ENDSESSION:
            app_.OnEndSession(wParam, lParam);
            result.defaultProcessing = false;
            break;
        case MsgSessionEnd:
            app_.Shutdown();
            result.defaultProcessing = false;
            break;
        // Default processing stays on, so when no wait cursor is wanted the usual cursor handling
        // still applies.
        case WM_SETCURSOR:
            if (!app_.IsShutDown() && app_.WantsWaitCursor()) {
                app_.GetDesktop().SetCursor(CursorKind::Wait);
            }
            break;
        case WM_DISPLAYCHANGE:
            if (!app_.IsShutDown()) app_.OnDisplayChange();
            result.defaultProcessing = false;
            break;
        case WM_NCCALCSIZE:
            if (!app_.IsShutDown()) app_.OnNcCalcSize();
            break;
        case WM_KEYDOWN:
            if (!app_.IsShutDown()) OnKeyDown(static_cast<uint32_t>(wParam));
            break;
        case WM_KEYUP:
            if (!app_.IsShutDown()) OnKeyUp(static_cast<uint32_t>(wParam));
            break;
        case WM_COMMAND:
        case WM_HOTKEY:
            // A hot key's wParam is its id, 40005, which equals CmdFindGain, so the hot key runs
            // Find Threshold. Masking keeps the low 16 bits, e.g. 0x10009C42 gives 0x9C42 = 40002,
            // CmdRestore.
            if (!app_.IsShutDown()) OnCommand(static_cast<uint32_t>(wParam & 0xFFFF));
            result.defaultProcessing = false;
            break;
        case WM_SYSCOMMAND:
            // OnSysCommand decides for itself whether default processing stays on.
            OnSysCommand(wParam, result);
            break;
        case WM_TIMER:
            // Timers are not gated on IsShutDown.
            OnTimer(static_cast<uint32_t>(wParam));
            result.defaultProcessing = false;
            break;
        case WM_INITMENU:
            if (!app_.IsShutDown()) OnInitMenu();
            result.defaultProcessing = false;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            // The right-button messages (0x204, 0x205) fail the range test and are swallowed; only
            // the three left-button messages reach PointerInput.
            if (!app_.IsShutDown() && !app_.IsBusy() && message <= WM_LBUTTONDBLCLK) {
                app_.PointerInput(message);
            }
            result.defaultProcessing = false;
            break;
        case MsgGraphNotify:
            app_.OnGraphNotify();
            result.defaultProcessing = false;
            break;
        case MsgVideoDeviceAdded:
            // A device plugged in triggers an immediate look for the sensor instead of waiting for
            // the next SensorWaitPeriodMs tick.
            if (app_.WaitingForSensor()) app_.OnSensorWaitTick();
            result.defaultProcessing = false;
            break;
        case MsgAppRequest:
            if (!app_.IsShutDown()) OnAppRequest(static_cast<uint32_t>(wParam), lParam);
            result.defaultProcessing = false;
            break;
        case MsgTrayCallback:
            // With no tray icon the callback is dropped.
            if (TrayIcon* tray = app_.Tray()) tray->OnNotify(wParam, lParam);
            result.defaultProcessing = false;
            break;
        default:
            break;
    }
    return result;
}

void WindowProcedure::Paint(Canvas& canvas) { app_.PaintMain(canvas); }

void WindowProcedure::PaintOverlay(Canvas& canvas) { app_.PaintOverlay(canvas); }

void WindowProcedure::OnAppRequest(uint32_t type, intptr_t argument) {
    switch (type) {
        case ReqMode:
            // Equal to ModeInitialized continues start-up, a larger value enters that mode, and
            // smaller values are ignored.
            if (argument == ModeInitialized) {
                app_.ContinueAfterFirstFrame();
            } else if (argument > ModeInitialized) {
                app_.EnterModeFromRequest(static_cast<int32_t>(argument));
            }
            break;
        case ReqTrackingNotice:
            // Only the ModeTrack argument shows the timed notice; other values do nothing.
            if (argument == ModeTrack) app_.Messages().ShowTimedInfo(kTextTracking);
            break;
        case ReqActivate:
            app_.GetDesktop().Activate();
            break;
        case ReqQuit:
            app_.QuitOnRequest();
            break;
        case ReqSettleTimer:
            // A positive argument is the period; zero or negative stops the timer.
            if (argument > 0) {
                app_.StartPostedSettleTimer(static_cast<uint32_t>(argument));
            } else {
                app_.StopSettleTimer();
            }
            break;
        case ReqShowOverlay:
            app_.GetDesktop().ShowOverlay();
            break;
        case ReqCursor:
            // Any non-zero argument selects the wait cursor.
            app_.GetDesktop().SetCursor(argument != 0 ? CursorKind::Wait : CursorKind::Arrow);
            break;
        case ReqBeep:
            app_.GetDesktop().Beep();
            break;
        default:
            break;
    }
}

void WindowProcedure::OnCommand(uint32_t commandId) {
    switch (commandId) {
        // Ids without a case, such as CmdReserved40009, fall to default and do nothing.
        case CmdExit: app_.ConfirmExit(); break;
        case CmdRestore: app_.RestoreWindow(); break;
        case CmdAutoAlign: app_.EnterMode(ModeAutoAlign); break;
        case CmdManualAlign: app_.EnterMode(ModeManualAlign); break;
        case CmdFindGain: app_.EnterMode(ModeFindGain); break;
        case CmdTrack: app_.EnterMode(ModeTrack); break;
        case CmdOptions: app_.GetDesktop().RunDialog(DialogId::Option); break;
        case CmdGainLevel: app_.RunGainLevelDialog(); break;
        case CmdDisplayAspect: app_.RunDisplayAspectDialog(); break;
        case CmdButtonTest: app_.GetDesktop().OpenButtonTest(); break;
        case CmdSystemAspect: app_.Messages().ShowSystemAspect(); break;
        case CmdAccuracy: app_.Messages().ShowAccuracyReport(); break;
        case CmdHelp: app_.Messages().OpenReadme(app_.LanguageCode()); break;
        case CmdIntroduction: app_.RunIntroductionDialog(); break;
        case CmdVersion: app_.GetDesktop().RunDialog(DialogId::Version); break;
        case CmdPenButton: app_.RunPenButtonDialog(); break;
        case CmdPenScreen: app_.RunPenScreenDialog(); break;
        default: break;
    }
}

bool WindowProcedure::CtrlHeld() const { return app_.GetDesktop().IsKeyDown(VK_CONTROL); }

// Used only by the key shortcuts, which beep when the mode cannot be entered.
void WindowProcedure::SwitchOrBeep(int32_t mode) {
    if (app_.CanEnterMode(mode)) {
        app_.EnterMode(mode);
    } else {
        app_.GetDesktop().Beep();
    }
}

void WindowProcedure::OnKeyDown(uint32_t virtualKey) {
    Desktop& desktop = app_.GetDesktop();
    // X is handled before the busy check and always returns, so a plain X never reaches the switch
    // below.
    if (virtualKey == VK_X) {
        // Ctrl+Alt+X leaves in every mode, busy or not.
        if (desktop.IsKeyDown(VK_CONTROL) && desktop.IsKeyDown(VK_MENU)) app_.ConfirmExit();
        return;
    }
    // While busy, every key but Ctrl+Alt+X is ignored.
    if (app_.IsBusy()) return;

    const bool panelOpen = app_.Panel().IsOpen();
    switch (virtualKey) {
        case VK_RETURN:
        case VK_F5:
            // Return and F5 act as a left press; OnKeyUp sends the matching release.
            app_.PointerInput(WM_LBUTTONDOWN);
            break;
        case VK_ESCAPE:
            if (panelOpen) app_.ClosePanel();
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (panelOpen) app_.PanelKey(virtualKey);
            break;
        case VK_A:
            if (CtrlHeld()) SwitchOrBeep(ModeAutoAlign);
            break;
        case VK_M:
            if (CtrlHeld()) SwitchOrBeep(ModeManualAlign);
            break;
        case VK_G:
            if (CtrlHeld()) SwitchOrBeep(ModeFindGain);
            break;
        case VK_T:
            if (CtrlHeld()) SwitchOrBeep(ModeTrack);
            break;
        case VK_E:
            if (CtrlHeld()) app_.OpenPanel();
            break;
        case VK_Z:
            if (!CtrlHeld()) break;
            // Ctrl+Z skips ahead only in manual alignment at step 5; anywhere else it beeps.
            if (app_.Modes().mode.Load() == ModeManualAlign && app_.Modes().manualStep.Load() == 5) {
                app_.SkipToHotSpotCheck();
            } else {
                desktop.Beep();
            }
            break;
        case VK_F1:
            OnCommand(CmdHelp);
            break;
        case VK_F2:
            OnCommand(CmdButtonTest);
            break;
        default:
            break;
    }
}

void WindowProcedure::OnKeyUp(uint32_t virtualKey) {
    // The release always reaches the alignments, even while busy, so a press they saw is
    // never left without its release.
    if (virtualKey == VK_RETURN || virtualKey == VK_F5) app_.PointerInput(WM_LBUTTONUP);
}

void WindowProcedure::OnSysCommand(uintptr_t command, MessageResult& result) {
    if (command == SC_MINIMIZE) {
        // When shut down or busy the minimize is refused, and default processing is still cleared,
        // so the window stays as it is.
        if (!app_.IsShutDown() && !app_.IsBusy()) app_.MinimizeWindow();
        result.defaultProcessing = false;
    } else if (command == SC_MAXIMIZE || command == SC_RESTORE) {
        if (!app_.IsShutDown()) app_.RestoreWindow();
        result.defaultProcessing = false;
    }
}

void WindowProcedure::OnTimer(uint32_t timerId) {
    if (timerId == SettleTimerId) {
        app_.ClearSettleState();
    } else if (timerId == TrayWaitTimerId) {
        app_.OnTrayWaitTick();
    } else if (timerId == SensorWaitTimerId) {
        app_.OnSensorWaitTick();
    } else if (timerId == StallTimerId) {
        app_.OnStallTick();
    }
}

void WindowProcedure::OnInitMenu() {
    Desktop& desktop = app_.GetDesktop();
    // Each time a menu opens, every ruled command is enabled or greyed again from the current
    // state.
    for (uint32_t id : RuledMenuCommands()) desktop.EnableMenuItem(id, MenuCommandEnabled(app_, id));
}

}  // namespace zp
