/*
 * Sets and removes the _NET_WORKAREA property on the default X display's root window, each through
 * its own short-lived connection, so a test can act as a window manager announcing a work area.
 */
#include "tests/tools/program/x_work_area.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zp::test {

bool AnnounceWorkArea(int x, int y, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
    long values[4] = {x, y, width, height};  // format 32 is passed as longs
    XChangeProperty(display, DefaultRootWindow(display), workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values), 4);
    XCloseDisplay(display);  // flushes
    return true;
}

void WithdrawWorkArea() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    // Deleting the property, rather than writing the full screen into it, leaves no announcement
    // at all.
    XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False));
    XCloseDisplay(display);
}

}  // namespace zp::test
