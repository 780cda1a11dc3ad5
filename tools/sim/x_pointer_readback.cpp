#include "tools/sim/x_pointer_readback.h"

#include <thread>

#include <X11/Xlib.h>

namespace zp::simtool {
namespace {

// Far longer than the server needs for a flushed request of another client.
constexpr auto kMinimumAge = std::chrono::milliseconds(3);

}  // namespace

struct XPointerReadback::Connection {
    Display* display = nullptr;
    Window root = 0;
    cv::Size screen;
};

XPointerReadback::XPointerReadback(std::unique_ptr<PointerOutput> sender,
                                   std::shared_ptr<sim::PointerRecorder> readings, std::function<double()> now,
                                   cv::Size desktop)
    : sender_(std::move(sender)), readings_(std::move(readings)), now_(std::move(now)), desktop_(desktop) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    const int screen = DefaultScreen(display);
    connection_->root = RootWindow(display, screen);
    connection_->screen = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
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
    ReadPendingLocked();
    const bool sent = sender_ != nullptr && sender_->MoveAbsolute(ax, ay);
    if (sent) {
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
    if (!pendingTime_ || !connection_) return;
    const double time = *pendingTime_;
    pendingTime_.reset();
    std::this_thread::sleep_until(pendingSent_ + kMinimumAge);
    Connection& c = *connection_;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(c.display, c.root, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons)) {
        return;  // the pointer is on another screen: nothing to compare
    }
    const cv::Point2d pixel(static_cast<double>(rootX) * desktop_.width / c.screen.width,
                            static_cast<double>(rootY) * desktop_.height / c.screen.height);
    readings_->RecordMove(time, pixel);
}

}  // namespace zp::simtool
