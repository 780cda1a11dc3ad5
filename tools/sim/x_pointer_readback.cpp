/*
 * Wraps a pointer output so that each absolute move it passes on is later checked against the X
 * server's own pointer position. The constructor opens a separate display connection and fixes the
 * desktop's rectangle on the X screen. MoveAbsolute stores the time of each sent move; the next
 * move, a pen-area change or Finish reads that move back under the mutex before anything new goes
 * out. The reading is scaled from the chosen rectangle into desktop pixels and recorded with the
 * time the move was made.
 */
#include "tools/sim/x_pointer_readback.h"

#include <thread>

#include <X11/Xlib.h>

#include "tools/sim/x_screen_geometry.h"

namespace zp::simtool {
namespace {

// Far longer than the server needs for a flushed request of another client.
constexpr auto kMinimumAge = std::chrono::milliseconds(3);

}  // namespace

// The reading connection: the display, its default screen's root window, and that screen's size as
// reported at opening.
struct XPointerReadback::Connection {
    Display* display = nullptr;
    Window root = 0;
    cv::Size screen;
};

XPointerReadback::XPointerReadback(std::unique_ptr<PointerOutput> sender,
                                   std::shared_ptr<sim::PointerRecorder> readings, std::function<double()> now,
                                   cv::Size desktop, Placement placement)
    : sender_(std::move(sender)),
      readings_(std::move(readings)),
      now_(std::move(now)),
      desktop_(desktop),
      placement_(placement) {
    // Without a server connection_ stays null: Available answers false, and moves still pass on
    // but are never read back.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    const int screen = DefaultScreen(display);
    connection_->root = RootWindow(display, screen);
    connection_->screen = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
    // The whole X screen by default; a fixed placement replaces it, and the sender is given that
    // rectangle once, here.
    area_ = {0, 0, connection_->screen.width, connection_->screen.height};
    if (placement_.fixed) {
        area_ = *placement_.fixed;
        if (sender_ != nullptr) sender_->SetPenArea({area_, {}});
    }
}

void XPointerReadback::SetPenArea(const PenArea& area) {
    std::lock_guard lock(mutex_);
    // Only the pen-monitor placement without a fixed rectangle passes the change on.
    if (placement_.fixed || !placement_.penMonitor) return;
    // A move sent before the change is read back before the program's output changes.
    ReadPendingLocked();
    if (sender_ != nullptr) sender_->SetPenArea(area);
}

XPointerReadback::~XPointerReadback() {
    if (connection_) XCloseDisplay(connection_->display);
}

bool XPointerReadback::Available() const {
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

cv::Size XPointerReadback::ScreenSize() const {
    std::lock_guard lock(mutex_);
    return connection_ ? connection_->screen : cv::Size();
}

bool XPointerReadback::MoveAbsolute(int32_t ax, int32_t ay) {
    std::lock_guard lock(mutex_);
    // Reading the previous move first keeps at most one move pending, so each reading belongs to
    // one recorded time.
    ReadPendingLocked();
    const bool sent = sender_ != nullptr && sender_->MoveAbsolute(ax, ay);
    if (sent) {
        // now_ times the comparison with the pen; the steady clock only times the wait before
        // reading.
        pendingTime_ = now_();
        pendingSent_ = std::chrono::steady_clock::now();
    }
    return sent;
}

bool XPointerReadback::ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) {
    std::lock_guard lock(mutex_);
    return sender_ != nullptr && sender_->ButtonAbsolute(ax, ay, button, down);
}

void XPointerReadback::Finish() {
    std::lock_guard lock(mutex_);
    ReadPendingLocked();
}

void XPointerReadback::ReadPendingLocked() {
    // The pending time is cleared before anything can fail, so a move whose query fails is dropped
    // rather than read later.
    if (!pendingTime_ || !connection_) return;
    const double time = *pendingTime_;
    pendingTime_.reset();
    // Returns at once when the move is older than kMinimumAge; the wait holds the mutex, so other
    // calls wait with it.
    std::this_thread::sleep_until(pendingSent_ + kMinimumAge);
    Connection& c = *connection_;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(c.display, c.root, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons)) {
        return;  // the pointer is on another screen: nothing to compare
    }
    PixelRect area = area_;
    // The pen monitor is asked for afresh at each reading; when it is not found the move is
    // dropped.
    if (placement_.penMonitor && !placement_.fixed) {
        const std::optional<PixelRect> monitor = PenMonitorOnX(c.display, placement_.monitorName);
        if (!monitor) return;
        area = *monitor;
    }
    if (area.width <= 0 || area.height <= 0) return;
    // The monitor shows the desktop whatever its mode or the program's scale factor.
    const cv::Point2d pixel(static_cast<double>(rootX - area.x) * desktop_.width / area.width,
                            static_cast<double>(rootY - area.y) * desktop_.height / area.height);
    readings_->RecordMove(time, pixel);
}

}  // namespace zp::simtool
