/*
 * Push appends work under the lock and queues one RunOne call per item; each RunOne runs the
 * oldest item outside the lock, so that work may Push again without deadlocking.
 */
#include "platform/main_thread_queue.h"

#include <QMetaObject>
#include <utility>

namespace zp {

void MainThreadQueue::Push(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(this, "RunOne", Qt::QueuedConnection);
}

void MainThreadQueue::RunOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            return;
        }
        work = std::move(items_.front());
        items_.pop_front();
    }
    work();
}

}  // namespace zp
