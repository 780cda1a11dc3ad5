/*
 * Runs a worker thread that calls the tick with successive frame numbers, either on a steady-clock
 * schedule or back to back, until the tick returns false or Stop sets the shared stop flag under
 * the mutex and wakes the wait. Start stops any earlier thread before it launches a new one.
 */
#include "sim/away_clock.h"

#include <chrono>

namespace zp::sim {

void AwayClock::Start(uint64_t first, double framesPerSecond, bool realTime, Tick tick) {
    Stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this, first, framesPerSecond, realTime, tick = std::move(tick)] {
        const auto period = std::chrono::duration<double>(1.0 / framesPerSecond);
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t n = first;; ++n) {
            if (realTime) {
                // Deadlines count from the start, not from the last tick, so a slow tick does not
                // push later frames back. At 30 fps, the tick for first + 2 is due 0.1 s after
                // start.
                const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             period * static_cast<double>(n - first + 1));
                std::unique_lock<std::mutex> lock(mutex_);
                if (wake_.wait_until(lock, due, [this] { return stop_; })) return;
            } else {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
            }
            if (!tick(n)) return;
        }
    });
}

void AwayClock::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // A tick that calls Stop runs on this same thread, which cannot join itself, so the join is
    // skipped there.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace zp::sim
