// Runs work on the main thread for another thread and waits for its answer there, as a modal
// box on the capture thread would. Cancel() releases every waiting thread at once and makes
// later calls answer at once, so shutdown can stop the capture thread without a deadlock.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "platform/main_thread_queue.h"

namespace zp {

class MainThreadCall {
public:
    // Work is handed over through `queue`, which lives on the main thread.
    explicit MainThreadCall(MainThreadQueue& queue);
    ~MainThreadCall();

    // On the main thread: runs `work` at once. Elsewhere: runs it on the main thread and waits.
    // After Cancel() (or while the wait is cancelled) answers `cancelled` without running it.
    int Run(std::function<int()> work, int cancelled);

    void Cancel();
    bool Cancelled() const;
    // Allows waits again (a new run of the program's loop, and tests).
    void Reset();

    static bool OnMainThread();

private:
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int result = 0;
        int cancelledResult = 0;
    };
    static void Finish(Pending& pending, int result);

    MainThreadQueue& queue_;
    mutable std::mutex mutex_;
    std::set<std::shared_ptr<Pending>> pending_;
    bool cancelled_ = false;
};

}  // namespace zp
