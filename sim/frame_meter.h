// A camera backend around another that counts the frames it delivers, how many of them the
// program takes (its gates open), the frames the sensor missed, and times every frame the
// program handles while it tracks, on the streaming thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/device_backend.h"

namespace zp::sim {

class FrameMeter {
public:
    // Asked on the streaming thread just before a frame goes to the program.
    struct Probes {
        std::function<bool()> gatesOpen;  // the dispatcher will take the frame
        std::function<bool()> tracking;   // the program is in its tracking mode
    };

    void SetProbes(Probes probes);
    // The sensor's frame number of the next frame (gaps are frames it missed).
    void NoteFrameIndex(uint64_t index);

    // Wraps the frame callback of a device.
    FrameCallback Wrap(FrameCallback inner);

    uint64_t Delivered() const { return delivered_.load(); }
    uint64_t Handled() const { return handled_.load(); }
    uint64_t Skipped() const { return skipped_.load(); }
    std::vector<double> TrackMicroseconds() const;
    // Off: tracked frames are not timed (a long run then holds its memory steady).
    void KeepTimes(bool keep) { keepTimes_ = keep; }

private:
    std::mutex mutex_;  // the probes and the timings
    mutable std::mutex timesMutex_;
    Probes probes_;
    std::vector<double> trackUs_;
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> handled_{0};
    std::atomic<uint64_t> skipped_{0};
    std::atomic<bool> keepTimes_{true};
    bool haveIndex_ = false;
    uint64_t lastIndex_ = 0;
};

// The backend decorator: every opened device streams through the meter.
class MeteredBackend final : public DeviceBackend {
public:
    MeteredBackend(std::unique_ptr<DeviceBackend> inner, std::shared_ptr<FrameMeter> meter);

    int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override;
    std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo& info, int32_t& result) override;

private:
    std::unique_ptr<DeviceBackend> inner_;
    std::shared_ptr<FrameMeter> meter_;
};

}  // namespace zp::sim
