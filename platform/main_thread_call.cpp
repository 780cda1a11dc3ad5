/*
 * Runs work on the Qt main thread and waits for its int result, or returns a fixed cancelled value
 * in its place. Run calls the work directly on the main thread; from another thread it records a
 * Pending, pushes the work onto the MainThreadQueue and blocks on the Pending's condition
 * variable. Cancel marks the object cancelled and finishes every waiter with its cancelled value,
 * Reset clears the mark for later calls, and the destructor cancels so that no thread is left
 * blocked.
 */
#include "platform/main_thread_call.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

#include "workflows/frame_gates.h"

namespace zp {

MainThreadCall::MainThreadCall(MainThreadQueue& queue) : queue_(queue) {}

MainThreadCall::~MainThreadCall() { Cancel(); }

bool MainThreadCall::OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // False before a QCoreApplication exists.
    return app != nullptr && QThread::currentThread() == app->thread();
}

void MainThreadCall::Finish(Pending& pending, int result) {
    {
        std::lock_guard lock(pending.mutex);
        // Only the first Finish counts: the work's result and a Cancel can race, and the later of
        // the two is dropped, so each waiter sees one result.
        if (pending.finished) {
            return;
        }
        pending.finished = true;
        pending.result = result;
    }
    // The notify comes after the lock is released, so woken waiters need not wait for it.
    pending.done.notify_all();
}

int MainThreadCall::Run(std::function<int()> work, int cancelled) {
    if (OnMainThread()) {
        // On the main thread the work runs at once, without checking the cancelled mark.
        return work();
    }
    auto pending = std::make_shared<Pending>();
    pending->cancelledResult = cancelled;
    {
        std::lock_guard lock(mutex_);
        // Between Cancel and Reset a call returns the cancelled value at once and posts nothing.
        if (cancelled_) {
            return cancelled;
        }
        pending_.insert(pending);
    }
    // The posted work owns what it needs: a cancelled waiter may be gone when it runs.
    queue_.Push([this, pending, work = std::move(work), cancelled] {
        // Work that is cancelled while still queued is skipped and reports the cancelled value.
        const int result = Cancelled() ? cancelled : work();
        Finish(*pending, result);
    });
    int result = cancelled;
    {
        // A frame's step waiting here must not keep the main thread from the state it reads.
        const WaitOutsideFrameStep outside;
        std::unique_lock lock(pending->mutex);
        // The predicate guards against spurious wake-ups; the wait ends on Finish, from either the
        // work or Cancel.
        pending->done.wait(lock, [&] { return pending->finished; });
        result = pending->result;
    }
    std::lock_guard lock(mutex_);
    // Removed once done, so a later Cancel does not finish it again.
    pending_.erase(pending);
    return result;
}

void MainThreadCall::Cancel() {
    std::set<std::shared_ptr<Pending>> waiting;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        waiting = pending_;
    }
    for (const auto& pending : waiting) {
        Finish(*pending, pending->cancelledResult);
    }
}

bool MainThreadCall::Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void MainThreadCall::Reset() {
    std::lock_guard lock(mutex_);
    cancelled_ = false;
}

}  // namespace zp
