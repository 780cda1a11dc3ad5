// The scene's clock while the sensor is unplugged: frame times go on passing at the sensor's
// rate, with no frame, so that the run's time (and with it a scripted replug) moves on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zp::sim {

class AwayClock {
public:
    // Called for every frame time that passes, with its frame number; false ends the clock.
    using Tick = std::function<bool(uint64_t index)>;

    AwayClock() = default;
    AwayClock(const AwayClock&) = delete;
    AwayClock& operator=(const AwayClock&) = delete;
    ~AwayClock() { Stop(); }

    // Runs from frame number `first` on its own thread. realTime: one tick a frame period of
    // the wall clock; otherwise as fast as the tick returns (the tick paces itself).
    void Start(uint64_t first, double framesPerSecond, bool realTime, Tick tick);
    // Ends the clock and waits for its thread; safe when it never ran or ended by itself.
    void Stop();

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

}  // namespace zp::sim
