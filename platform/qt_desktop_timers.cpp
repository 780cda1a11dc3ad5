// The desktop on Qt: timers, posted messages, quitting and the waits on the main thread.
#include "platform/qt_desktop.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/window_messages.h"
#include "richtext/message_box.h"

namespace zp {

bool QtDesktop::TimerRunning(uint32_t id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

bool QtDesktop::SetTimer(uint32_t id, uint32_t periodMs) {
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { Deliver(WM_TIMER, id, 0); });
    }
    timer->start(static_cast<int>(periodMs));
    return true;
}

void QtDesktop::KillTimer(uint32_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();  // the timer may be the one whose expiry is being handled
    timers_.erase(it);
}

void QtDesktop::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    queue_.Push([this, msg, wParam, lParam] {
        // Like a message to a destroyed window: nobody is left to take it.
        if (mainWindow_ != nullptr) {
            Deliver(msg, wParam, lParam);
        }
    });
}

void QtDesktop::PostQuit(int exitCode) {
    queue_.Push([exitCode] { QCoreApplication::exit(exitCode); });
}

void QtDesktop::CancelWaits() {
    mainCall_.Cancel();
    RunOnMain([this] {
        const std::set<MessageBox*> open = openBoxes_;
        for (MessageBox* box : open) {
            box->Cancel();
        }
    });
}

void QtDesktop::ResumeWaits() { mainCall_.Reset(); }

}  // namespace zp
