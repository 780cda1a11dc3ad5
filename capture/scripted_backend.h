// A camera stack played from a script: devices, formats, controls with ranges, an extension
// unit, frames and removal. Used by the tests and by programs that run without a camera.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "capture/device_backend.h"

namespace zp {

struct ScriptedControl {
    ControlRange range;
    int32_t value = 0;
    bool queryable = true;  // false: the range cannot be read, Get and Set still work
    bool writable = true;
};

struct ScriptedExtensionControl {
    int32_t value = 0;
    uint32_t capabilities = 0x03;  // get and set supported
};

// Everything about one scripted camera. Fields may be changed by the test before the device
// is opened; while it streams, use the ScriptedCamera methods.
struct ScriptedCameraScript {
    VideoDeviceInfo info;
    int32_t openResult = kBackendOk;
    std::vector<FormatCapability> formats;
    int32_t listFormatsResult = kBackendOk;
    int32_t setFormatResult = kBackendOk;
    int32_t prepareResult = kBackendOk;
    int32_t startResult = kBackendOk;
    int32_t stopResult = kBackendOk;
    int32_t controlChannelResult = kControlChannelOk;
    std::map<ControlId, ScriptedControl> controls;
    std::map<uint8_t, ScriptedExtensionControl> extension;
    // The frame delivered (BGR24, bottom-up, width * height * 3 bytes); repeated until stopped.
    std::vector<uint8_t> frame;
    DeliveredFormat delivered{320, 240};
    // Frames delivered per start; negative for no limit.
    int32_t frameLimit = -1;
    std::chrono::microseconds frameInterval{1000};
};

// Shared by the backend and the devices opened on it, so a test can watch and steer it.
class ScriptedCamera {
public:
    explicit ScriptedCamera(ScriptedCameraScript script) : script_(std::move(script)) {}

    // Thread-safe views and steering.
    std::vector<std::pair<ControlId, int32_t>> ControlWrites() const;
    std::vector<std::pair<uint8_t, int32_t>> ExtensionWrites() const;
    void ClearWrites();
    int32_t ControlValue(ControlId id) const;
    int32_t ExtensionValue(uint8_t selector) const;
    FormatCapability ChosenFormat() const;
    int32_t ChosenFrameRate() const;
    int64_t FramesDelivered() const { return framesDelivered_.load(); }
    int32_t OpenCount() const { return openCount_.load(); }
    int32_t TimesOpened() const { return timesOpened_.load(); }
    int32_t TimesStarted() const { return timesStarted_.load(); }
    int32_t StreamingCount() const { return streamingCount_.load(); }
    // The camera is pulled out: streaming ends with one removal event.
    void Unplug();
    bool Unplugged() const { return unplugged_.load(); }
    // A stalled camera streams on without sending a frame or an error.
    void Stall(bool stalled) { stalled_.store(stalled); }
    // The camera is plugged in again: it is listed and opens afresh; devices opened before
    // stay dead.
    void Replug();

    // For the devices.
    ScriptedCameraScript& Script() { return script_; }
    mutable std::mutex lock;

private:
    friend class ScriptedDevice;
    ScriptedCameraScript script_;
    std::vector<std::pair<ControlId, int32_t>> writes_;
    std::vector<std::pair<uint8_t, int32_t>> extensionWrites_;
    FormatCapability chosen_{};
    int32_t chosenRate_ = 0;
    std::atomic<int64_t> framesDelivered_{0};
    std::atomic<int32_t> openCount_{0};
    std::atomic<int32_t> timesOpened_{0};
    std::atomic<int32_t> timesStarted_{0};
    std::atomic<int32_t> streamingCount_{0};
    std::atomic<bool> unplugged_{false};
    std::atomic<int32_t> plugGeneration_{0};  // counts replugs
    std::atomic<bool> stalled_{false};
    std::condition_variable unplugSignal_;
};

class ScriptedBackend final : public DeviceBackend {
public:
    std::shared_ptr<ScriptedCamera> AddCamera(ScriptedCameraScript script);
    void SetEnumerateResult(int32_t result) { enumerateResult_ = result; }

    int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override;
    std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo& info, int32_t& result) override;

    // A script for a typical sensor: RGB24, YUY2 and MJPG at 320 x 240 and 640 x 480, image
    // and camera controls with ranges, extension selectors 1 and 2.
    static ScriptedCameraScript SensorScript(const std::string& vidPid = "VID_05E1&PID_0500",
                                             const std::string& friendlyName = "USB2.0 VGA WebCam");

private:
    std::vector<std::shared_ptr<ScriptedCamera>> cameras_;
    int32_t enumerateResult_ = kBackendOk;
};

}  // namespace zp
