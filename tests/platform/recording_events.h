// Window events that record every delivery, with the thread it arrived on.
#pragma once

#include <QThread>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/desktop.h"
#include "platform/window_events.h"

namespace zp::test {

// One call to Handle, with the thread that made it, so tests can check that work from other
// threads arrived on the main thread.
struct Delivered {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    QThread* thread;
};

class RecordingEvents : public WindowEvents {
public:
    // Recorded before onHandle runs, so a delivery is kept even when the hook kills a timer;
    // without a hook every message is answered as handled.
    bool Handle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        delivered.push_back({message, wParam, lParam, QThread::currentThread()});
        return onHandle ? onHandle(message, wParam, lParam) : true;
    }
    void Paint(Canvas& canvas) override {
        ++paints;
        // Kept so a test can check that painting ran on the main thread even when another thread
        // asked for it.
        paintThread = QThread::currentThread();
        if (onPaint) {
            onPaint(canvas);
        }
    }
    void PaintOverlay(Canvas& canvas) override {
        ++overlayPaints;
        if (onPaintOverlay) {
            onPaintOverlay(canvas);
        }
    }

    // Returns copies in delivery order; clearing delivered is how a test restarts what Of sees.
    std::vector<Delivered> Of(std::uint32_t message) const {
        std::vector<Delivered> out;
        for (const Delivered& d : delivered) {
            if (d.message == message) {
                out.push_back(d);
            }
        }
        return out;
    }

    std::vector<Delivered> delivered;
    std::function<bool(std::uint32_t, std::uintptr_t, std::intptr_t)> onHandle;
    std::function<void(Canvas&)> onPaint;
    std::function<void(Canvas&)> onPaintOverlay;
    int paints = 0;
    int overlayPaints = 0;
    QThread* paintThread = nullptr;
};

}  // namespace zp::test
