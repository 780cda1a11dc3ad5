// The main window procedure: a plain dispatcher over the classic message, command and
// virtual-key values of app/window_messages.h. The Qt layer turns every event of the main window
// into one Handle call (keys as WM_KEYDOWN/WM_KEYUP with the virtual key, mouse buttons as
// WM_LBUTTONDOWN ..., menu items and the second instance as WM_COMMAND, the hot key as
// WM_HOTKEY, title-bar minimise/maximise/restore as WM_SYSCOMMAND, a change of the screen's
// geometry as WM_DISPLAYCHANGE, a menu about to open as WM_INITMENU, the end of the session as
// WM_ENDSESSION(1, 0), the close button as WM_CLOSE) and every paint into one Paint call.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "app/desktop.h"
#include "app/window_messages.h"

namespace zp {

class Application;

struct MessageResult {
    intptr_t value = 0;
    // True: the platform should do what it does by default with the event (for a title-bar
    // minimise: minimise). False: the logic handled or swallowed it.
    bool defaultProcessing = true;
};

class WindowProcedure {
public:
    explicit WindowProcedure(Application& app) : app_(app) {}

    MessageResult Handle(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // WM_PAINT of the main window: the splash while one exists, else the mode painter.
    void Paint(Canvas& canvas);
    // A paint of the overlay window (the gain screen).
    void PaintOverlay(Canvas& canvas);

    void OnCommand(uint32_t commandId);
    void OnKeyDown(uint32_t virtualKey);
    void OnKeyUp(uint32_t virtualKey);
    void OnSysCommand(uintptr_t command, MessageResult& result);
    void OnTimer(uint32_t timerId);
    void OnInitMenu();
    void OnAppRequest(uint32_t type, intptr_t argument);

private:
    bool CtrlHeld() const;
    void SwitchOrBeep(int32_t mode);

    Application& app_;
};

}  // namespace zp
