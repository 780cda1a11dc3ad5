// The simulated sensor as a camera backend of the capture layer: it lists the scenario's
// device, offers its formats and controls, and streams rendered frames (BGR24, bottom-up) on
// its own thread, in real time at the scenario's rate or as fast as they are taken.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "capture/device_backend.h"
#include "sim/camera_response.h"
#include "sim/pen_hand.h"
#include "sim/scenario.h"
#include "sim/scene_renderer.h"
#include "sim/screen_source.h"

namespace zp::sim {

// What the device and the backend share: the sensor's controls and whether it is plugged in.
class SimSensorState {
public:
    explicit SimSensorState(const Scenario& scenario);

    SensorSettings Settings() const;
    bool Query(ControlId id, ControlRange& range) const;
    bool Get(ControlId id, int32_t& value) const;
    // Clamps into the range and onto its steps, as a device does.
    bool Set(ControlId id, int32_t value);

    bool GetExtension(uint8_t selector, int32_t& value) const;
    bool SetExtension(uint8_t selector, int32_t value);

    bool Unplugged() const { return unplugged_.load(std::memory_order_acquire); }
    // True for the call that unplugged it.
    bool Unplug() { return !unplugged_.exchange(true, std::memory_order_acq_rel); }
    // Plugged in again: the controls are back at their power-up values.
    void Replug();

private:
    mutable std::mutex mutex_;
    const SensorSettings powerUp_;
    SensorSettings settings_;
    int32_t extension_[2] = {0, 2};  // selector 1: the constant control; 2: power-line code
    std::atomic<bool> unplugged_{false};
};

// Seen for every delivered frame, on the streaming thread, before the frame goes out.
using FrameObserver = std::function<void(uint64_t index, const FrameTruth& truth)>;

class SimBackend : public DeviceBackend {
public:
    SimBackend(const Scenario& scenario, std::shared_ptr<ScreenSource> screen);
    ~SimBackend() override;

    int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override;
    std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo& info, int32_t& result) override;

    // The device's identity as enumerated.
    VideoDeviceInfo DeviceInfo() const;
    std::shared_ptr<SimSensorState> State() const { return state_; }
    void SetFrameObserver(FrameObserver observer);
    // A hand that can take the pen off the scenario's path; give it before the device opens.
    void SetPenHand(std::shared_ptr<const PenHand> hand);
    // Seconds of simulated time of the frame being delivered (frame index / rate).
    double Now() const { return now_->load(std::memory_order_acquire); }
    // Pulls the plug now, whatever the scenario says. The scene's clock runs on without frames
    // until the scenario's replug time, when the sensor is listed again.
    void Unplug();

    // Bookkeeping shared with the open devices.
    struct Shared;

private:
    Scenario scenario_;
    std::shared_ptr<ScreenSource> screen_;
    std::shared_ptr<SimSensorState> state_;
    std::shared_ptr<std::atomic<double>> now_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zp::sim
