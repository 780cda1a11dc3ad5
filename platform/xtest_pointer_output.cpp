/*
 * Sends absolute pointer moves and button presses to an X server as XTest fake events, over a
 * connection opened in the constructor. The pen rectangle in Connection maps the 0 ... 65535 pen
 * coordinates to X screen pixels; SetPenArea changes it and each move reads it, all under one
 * mutex because moves come from the capture thread. The connection is registered with the
 * connection-loss watch, so after a lost server MoveAbsolute returns false and the destructor
 * leaves the display open.
 */
#include "platform/xtest_pointer_output.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/x11_connection_loss.h"

namespace zp {

struct XTestPointerOutput::Connection {
    Display* display = nullptr;
    int screen = 0;
    PixelRect whole;  // the X screen as it was at connection
    PixelRect pen;    // where the desktop's coordinates land
};

XTestPointerOutput::XTestPointerOutput() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without the extension nothing can be faked: the connection is closed and connection_ stays
    // null, which Available reports.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return;
    }
    // Moves are sent from the capture thread: a lost server must not end the process there.
    WatchX11Connection(display);
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    connection_->screen = DefaultScreen(display);
    connection_->whole = {0, 0, DisplayWidth(display, connection_->screen), DisplayHeight(display, connection_->screen)};
    connection_->pen = connection_->whole;
}

XTestPointerOutput::~XTestPointerOutput() {
    if (connection_ && connection_->display != nullptr) {
        const bool lost = X11ConnectionLost(connection_->display);
        ForgetX11Connection(connection_->display);
        // A lost connection is left as it is: closing it would wait for the capture thread.
        if (!lost) XCloseDisplay(connection_->display);
    }
}

bool XTestPointerOutput::Available() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_ != nullptr;
}

void XTestPointerOutput::SetPenArea(const PenArea& area) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_) return;
    // An empty pen screen falls back to the whole X screen as measured at connection.
    const bool empty = area.penScreen.width <= 0 || area.penScreen.height <= 0;
    connection_->pen = empty ? connection_->whole : area.penScreen;
}

bool XTestPointerOutput::MoveAbsolute(int32_t ax, int32_t ay) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_ || X11ConnectionLost(connection_->display)) return false;
    Connection& c = *connection_;
    // e.g. with the pen screen at x 1920 and 1920 wide, ax 32768 lands at about pixel 2880.
    const int x = PenAbsoluteToScreenPixel(ax, c.pen.x, c.pen.width);
    const int y = PenAbsoluteToScreenPixel(ay, c.pen.y, c.pen.height);
    const bool sent = XTestFakeMotionEvent(c.display, c.screen, x, y, CurrentTime) != 0;
    // XFlush sends the request now rather than leaving it in Xlib's buffer until the next call on
    // this connection.
    XFlush(c.display);
    return sent;
}

bool XTestPointerOutput::ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_) return false;
    Connection& c = *connection_;
    const int x = PenAbsoluteToScreenPixel(ax, c.pen.x, c.pen.width);
    const int y = PenAbsoluteToScreenPixel(ay, c.pen.y, c.pen.height);
    const unsigned int number = button == PointerButton::Right ? 3 : 1;
    // The motion is sent first in the same flush, so the click lands at the pen's point even after
    // the mouse moved the pointer.
    const bool moved = XTestFakeMotionEvent(c.display, c.screen, x, y, CurrentTime) != 0;
    const bool pressed = XTestFakeButtonEvent(c.display, number, down ? True : False, CurrentTime) != 0;
    XFlush(c.display);
    return moved && pressed;
}

}  // namespace zp
