/*
 * Keeps one process-wide record of the Xlib connections to watch and of those already lost,
 * guarded by one mutex. WatchX11Connection installs the process's I/O error handler once and a
 * per-connection exit handler; when Xlib finds a watched connection broken, OnIoError returns
 * quietly and OnConnectionLost records the display and runs the loss handler. X11ConnectionLost
 * reads that record, and ForgetX11Connection drops a display from both lists, so a later
 * connection at the same address starts clean.
 */
#include "platform/x11_connection_loss.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <X11/Xlib.h>

namespace zp {
namespace {

struct Watch {
    std::mutex mutex;
    std::vector<Display*> displays;
    std::vector<Display*> lost;  // reported already
    std::function<void()> handler;
    XIOErrorHandler previous = nullptr;
    bool installed = false;
};

Watch& State() {
    // A function-local static, made on first use, so the state exists whenever Xlib calls one of
    // the handlers.
    static Watch watch;
    return watch;
}

bool Watched(Display* display) {
    Watch& watch = State();
    std::lock_guard<std::mutex> lock(watch.mutex);
    return std::find(watch.displays.begin(), watch.displays.end(), display) != watch.displays.end();
}

// Xlib's I/O error handler is one for the process: ours stays quiet for our connections and
// hands every other one to the handler that was there before.
int OnIoError(Display* display) {
    if (Watched(display)) return 0;
    XIOErrorHandler previous = nullptr;
    {
        Watch& watch = State();
        std::lock_guard<std::mutex> lock(watch.mutex);
        previous = watch.previous;
    }
    // The previous handler is fetched under the lock but called after it is released, so it never
    // runs while the mutex is held.
    return previous != nullptr ? previous(display) : 0;
}

// Called after the I/O error handler instead of exit(); Xlib then marks the connection dead.
void OnConnectionLost(Display* display, void* /*data*/) {
    Watch& watch = State();
    std::lock_guard<std::mutex> lock(watch.mutex);
    // The check and the push happen under one lock, so a second report for the same display
    // returns here and the handler runs only on the first.
    if (std::find(watch.lost.begin(), watch.lost.end(), display) != watch.lost.end()) return;
    watch.lost.push_back(display);
    if (watch.handler) watch.handler();
}

}  // namespace

void WatchX11Connection(void* opaque) {
    auto* display = static_cast<Display*>(opaque);
    if (display == nullptr) return;
    Watch& watch = State();
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        if (!watch.installed) {
            // Installed once for the process; the handler that was there before is kept for
            // connections that are not watched.
            watch.previous = XSetIOErrorHandler(OnIoError);
            watch.installed = true;
        }
        if (std::find(watch.displays.begin(), watch.displays.end(), display) == watch.displays.end()) {
            watch.displays.push_back(display);
        }
    }
    XSetIOErrorExitHandler(display, OnConnectionLost, nullptr);
}

bool X11ConnectionLost(void* opaque) {
    auto* display = static_cast<Display*>(opaque);
    Watch& watch = State();
    std::lock_guard<std::mutex> lock(watch.mutex);
    return std::find(watch.lost.begin(), watch.lost.end(), display) != watch.lost.end();
}

void ForgetX11Connection(void* opaque) {
    auto* display = static_cast<Display*>(opaque);
    Watch& watch = State();
    std::lock_guard<std::mutex> lock(watch.mutex);
    watch.displays.erase(std::remove(watch.displays.begin(), watch.displays.end(), display), watch.displays.end());
    watch.lost.erase(std::remove(watch.lost.begin(), watch.lost.end(), display), watch.lost.end());
}

void SetX11ConnectionLossHandler(std::function<void()> handler) {
    Watch& watch = State();
    std::lock_guard<std::mutex> lock(watch.mutex);
    watch.handler = std::move(handler);
}

}  // namespace zp
