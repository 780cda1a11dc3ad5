/*
 * Plays a camera stack from scripts. ScriptedBackend owns the ScriptedCamera objects and lists and
 * opens them by display name. Each ScriptedDevice it opens shares its camera's lock, script and
 * counters, so a test can read writes, counts and chosen formats while a device runs. Streaming
 * runs on a per-device thread that repeats the script's frame until it is stopped, until its frame
 * limit is reached, or until the camera is unplugged. Each opened device remembers the plug
 * generation it was opened under. Once the camera is unplugged or replugged, that device fails its
 * calls and reports a removal at most once.
 */
#include "capture/scripted_backend.h"

#include <cerrno>

namespace zp {

// Returns a copy taken under the lock, so the caller can read it while a device keeps writing.
std::vector<std::pair<ControlId, int32_t>> ScriptedCamera::ControlWrites() const {
    std::lock_guard<std::mutex> guard(lock);
    return writes_;
}

std::vector<std::pair<uint8_t, int32_t>> ScriptedCamera::ExtensionWrites() const {
    std::lock_guard<std::mutex> guard(lock);
    return extensionWrites_;
}

void ScriptedCamera::ClearWrites() {
    std::lock_guard<std::mutex> guard(lock);
    writes_.clear();
    extensionWrites_.clear();
}

// A control the script does not define reads as 0, the same as one set to 0.
int32_t ScriptedCamera::ControlValue(ControlId id) const {
    std::lock_guard<std::mutex> guard(lock);
    auto found = script_.controls.find(id);
    return found == script_.controls.end() ? 0 : found->second.value;
}

int32_t ScriptedCamera::ExtensionValue(uint8_t selector) const {
    std::lock_guard<std::mutex> guard(lock);
    auto found = script_.extension.find(selector);
    return found == script_.extension.end() ? 0 : found->second.value;
}

FormatCapability ScriptedCamera::ChosenFormat() const {
    std::lock_guard<std::mutex> guard(lock);
    return chosen_;
}

int32_t ScriptedCamera::ChosenFrameRate() const {
    std::lock_guard<std::mutex> guard(lock);
    return chosenRate_;
}

// Notifies after releasing the lock, which wakes every streaming thread waiting out its frame
// interval so it can see the removal.
void ScriptedCamera::Unplug() {
    {
        std::lock_guard<std::mutex> guard(lock);
        unplugged_ = true;
    }
    unplugSignal_.notify_all();
}

// Raising the generation keeps every device opened before this call gone, even though unplugged_
// is cleared again.
void ScriptedCamera::Replug() {
    std::lock_guard<std::mutex> guard(lock);
    unplugged_ = false;
    ++plugGeneration_;
}

class ScriptedDevice final : public VideoDevice {
public:
    // The generation is captured here, and Gone compares against it for the device's whole life.
    explicit ScriptedDevice(std::shared_ptr<ScriptedCamera> camera)
        : camera_(std::move(camera)), generation_(camera_->plugGeneration_.load()) {
        camera_->openCount_ += 1;
        camera_->timesOpened_ += 1;
    }
    // Stopping first joins the streaming thread, so it never runs on after this object and its
    // captured this are gone.
    ~ScriptedDevice() override {
        StopStreaming();
        camera_->openCount_ -= 1;
    }

    int32_t ListFormats(std::vector<FormatCapability>& out) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        if (Gone()) {
            return ENODEV;
        }
        out = camera_->script_.formats;
        return camera_->script_.listFormatsResult;
    }

    // The chosen format and rate are recorded only when the scripted result is kBackendOk.
    int32_t SetFormat(const FormatCapability& format, int32_t framesPerSecond) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        if (camera_->script_.setFormatResult == kBackendOk) {
            camera_->chosen_ = format;
            camera_->chosenRate_ = framesPerSecond;
        }
        return camera_->script_.setFormatResult;
    }

    // StartStreaming refuses with EINVAL unless the most recent prepare succeeded.
    int32_t PrepareStreaming(DeliveredFormat& delivered) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        if (Gone()) {
            return ENODEV;
        }
        delivered = camera_->script_.delivered;
        prepared_ = camera_->script_.prepareResult == kBackendOk;
        return camera_->script_.prepareResult;
    }

    int32_t StartStreaming(FrameCallback onFrame) override {
        // Stops any earlier run first, so a device has at most one streaming thread.
        StopStreaming();
        {
            std::lock_guard<std::mutex> guard(camera_->lock);
            if (!prepared_) {
                return EINVAL;
            }
            if (camera_->script_.startResult != kBackendOk) {
                return camera_->script_.startResult;
            }
        }
        stop_ = false;
        camera_->streamingCount_ += 1;
        camera_->timesStarted_ += 1;
        // The thread captures this, which is safe only because StopStreaming joins it before the
        // device is destroyed.
        thread_ = std::thread([this, onFrame = std::move(onFrame)] { Stream(onFrame); });
        return kBackendOk;
    }

    int32_t StopStreaming() override {
        {
            std::lock_guard<std::mutex> guard(camera_->lock);
            // stop_ is set under the camera lock, so the waiting streaming thread's predicate
            // cannot miss it.
            stop_ = true;
        }
        camera_->unplugSignal_.notify_all();
        // The streaming count drops only when a thread was actually running, so repeated stops
        // keep it balanced.
        if (thread_.joinable()) {
            thread_.join();
            camera_->streamingCount_ -= 1;
        }
        std::lock_guard<std::mutex> guard(camera_->lock);
        return camera_->script_.stopResult;
    }

    // Takes eventLock_, so replacing or clearing the callback waits for a removal report that is
    // being delivered.
    void SetEventCallback(DeviceEventCallback onEvent) override {
        std::lock_guard<std::mutex> guard(eventLock_);
        onEvent_ = std::move(onEvent);
    }

    bool QueryControl(ControlId id, ControlRange& range) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        auto found = camera_->script_.controls.find(id);
        // A non-queryable control hides only its range; GetControl and SetControl still reach it.
        if (Gone() || found == camera_->script_.controls.end() || !found->second.queryable) {
            return false;
        }
        range = found->second.range;
        return true;
    }

    bool GetControl(ControlId id, int32_t& value) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        auto found = camera_->script_.controls.find(id);
        if (Gone() || found == camera_->script_.controls.end()) {
            return false;
        }
        value = found->second.value;
        return true;
    }

    bool SetControl(ControlId id, int32_t value) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        auto found = camera_->script_.controls.find(id);
        if (Gone() || found == camera_->script_.controls.end() || !found->second.writable) {
            return false;
        }
        // Each successful write changes the scripted value and is appended to the camera's write
        // log.
        found->second.value = value;
        camera_->writes_.emplace_back(id, value);
        return true;
    }

    int32_t OpenControlChannel() override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        // The channel counts as open only on kControlChannelOk; extension calls fail until then.
        channelOpen_ = camera_->script_.controlChannelResult == kControlChannelOk;
        return camera_->script_.controlChannelResult;
    }

    void CloseControlChannel() override { channelOpen_ = false; }

    bool GetExtensionControl(uint8_t selector, int32_t& value, uint32_t& capabilities) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        auto found = camera_->script_.extension.find(selector);
        // Fails without an open channel, after removal, or for a selector the script does not
        // define.
        if (!channelOpen_ || Gone() || found == camera_->script_.extension.end()) {
            return false;
        }
        value = found->second.value;
        capabilities = found->second.capabilities;
        return true;
    }

    bool SetExtensionControl(uint8_t selector, int32_t value) override {
        std::lock_guard<std::mutex> guard(camera_->lock);
        auto found = camera_->script_.extension.find(selector);
        if (!channelOpen_ || Gone() || found == camera_->script_.extension.end()) {
            return false;
        }
        found->second.value = value;
        camera_->extensionWrites_.emplace_back(selector, value);
        return true;
    }

private:
    // Unplugged now, or since this device was opened.
    bool Gone() const { return camera_->unplugged_.load() || camera_->plugGeneration_.load() != generation_; }

    // Copies the frame, limit and interval once under the lock, so script edits made during a run
    // take effect at the next start.
    void Stream(const FrameCallback& onFrame) {
        std::vector<uint8_t> frame;
        int32_t limit = 0;
        std::chrono::microseconds interval{0};
        {
            std::lock_guard<std::mutex> guard(camera_->lock);
            frame = camera_->script_.frame;
            limit = camera_->script_.frameLimit;
            interval = camera_->script_.frameInterval;
        }
        std::vector<uint8_t> buffer(frame.size());
        // A negative limit streams until stopped or removed. Otherwise it stops after that many
        // delivered frames, and stalled rounds do not count.
        for (int32_t delivered = 0; limit < 0 || delivered < limit;) {
            {
                std::unique_lock<std::mutex> guard(camera_->lock);
                // Waits one frame interval, or less when a stop or removal is signalled.
                camera_->unplugSignal_.wait_for(guard, interval,
                                                [this] { return stop_ || Gone(); });
                if (stop_) {
                    // A requested stop ends the thread without a removal event.
                    return;
                }
                if (Gone()) {
                    break;
                }
            }
            // A stalled camera skips delivery and waits out another interval, so it keeps the
            // thread alive without frames or errors.
            if (camera_->stalled_.load()) continue;
            // A fresh copy each time, so a sink that scribbles on a frame cannot change the next.
            buffer = frame;
            onFrame(buffer.data(), buffer.size());
            camera_->framesDelivered_ += 1;
            ++delivered;
        }
        // Reports the removal when the loop ended because of it. It also reports one when the
        // frame limit is reached after an unplug.
        if (Gone()) {
            ReportRemoval();
        }
    }

    void ReportRemoval() {
        std::lock_guard<std::mutex> guard(eventLock_);
        // A device reports its removal at most once.
        if (removalReported_) {
            return;
        }
        removalReported_ = true;
        if (onEvent_) {
            // The event names this device as its source, which lets a receiver check that it
            // belongs to the device it holds.
            onEvent_(DeviceEvent{kEventDeviceLost, this, 0});
        }
    }

    std::shared_ptr<ScriptedCamera> camera_;
    const int32_t generation_;
    std::thread thread_;
    bool stop_ = false;  // guarded by camera_->lock
    bool prepared_ = false;
    bool channelOpen_ = false;
    std::mutex eventLock_;
    DeviceEventCallback onEvent_;
    bool removalReported_ = false;
};

std::shared_ptr<ScriptedCamera> ScriptedBackend::AddCamera(ScriptedCameraScript script) {
    // Cameras are never removed from the backend; unplugging only hides them from enumeration.
    cameras_.push_back(std::make_shared<ScriptedCamera>(std::move(script)));
    return cameras_.back();
}

int32_t ScriptedBackend::EnumerateDevices(std::vector<VideoDeviceInfo>& out) {
    out.clear();
    // A scripted enumeration failure returns before anything is listed, leaving out empty.
    if (enumerateResult_ != kBackendOk) {
        return enumerateResult_;
    }
    for (const auto& camera : cameras_) {
        // Unplugged cameras are left out; a replugged one is listed again.
        if (!camera->Unplugged()) {
            std::lock_guard<std::mutex> guard(camera->lock);
            out.push_back(camera->Script().info);
        }
    }
    return kBackendOk;
}

std::unique_ptr<VideoDevice> ScriptedBackend::OpenDevice(const VideoDeviceInfo& info, int32_t& result) {
    for (const auto& camera : cameras_) {
        std::unique_lock<std::mutex> guard(camera->lock);
        // The first camera whose display name matches exactly is opened.
        if (camera->Script().info.displayName != info.displayName) {
            continue;
        }
        // An unplugged camera gives ENODEV before its scripted open result is looked at.
        result = camera->Unplugged() ? ENODEV : camera->Script().openResult;
        // Unlocks before constructing the device, whose constructor reads the camera's atomic
        // counters.
        guard.unlock();
        if (result != kBackendOk) {
            return nullptr;
        }
        return std::make_unique<ScriptedDevice>(camera);
    }
    // ENOENT when no camera carries that display name.
    result = ENOENT;
    return nullptr;
}

ScriptedCameraScript ScriptedBackend::SensorScript(const std::string& vidPid, const std::string& friendlyName) {
    ScriptedCameraScript script;
    // The display name contains the VID/PID text, so a search for that text in display names finds
    // this camera.
    script.info.displayName = "scripted:USB\\" + vidPid + "\\5&1&0:/dev/video0";
    script.info.friendlyName = friendlyName;
    script.info.path = "/dev/video0";
    script.formats = {{PixelFormat::YUY2, 640, 480}, {PixelFormat::YUY2, 320, 240},
                      {PixelFormat::MJPG, 640, 480}, {PixelFormat::MJPG, 320, 240}};
    // Every scripted control has step 1 and is both queryable and writable, with its current value
    // given separately from its default.
    auto range = [](int32_t minimum, int32_t maximum, int32_t defaultValue, int32_t value) {
        ScriptedControl control;
        control.range = ControlRange{minimum, maximum, 1, defaultValue, false};
        control.value = value;
        return control;
    };
    // Brightness starts at 10 rather than at its default of 0, which makes a reset to defaults
    // visible as a write.
    script.controls[ControlId::Brightness] = range(-64, 64, 0, 10);
    script.controls[ControlId::Contrast] = range(0, 95, 32, 32);
    script.controls[ControlId::Hue] = range(-2000, 2000, 0, 0);
    script.controls[ControlId::Saturation] = range(0, 100, 55, 55);
    script.controls[ControlId::Sharpness] = range(0, 7, 2, 2);
    script.controls[ControlId::Gamma] = range(100, 300, 165, 165);
    script.controls[ControlId::WhiteBalance] = range(2800, 6500, 4600, 4600);
    script.controls[ControlId::BacklightCompensation] = range(0, 2, 1, 1);
    script.controls[ControlId::Gain] = range(0, 100, 0, 0);
    script.controls[ControlId::PowerLineFrequency] = range(0, 2, 1, 1);
    script.controls[ControlId::ExposureMode] = range(0, 1, 1, 1);
    script.controls[ControlId::Exposure] = range(-13, 0, -5, -5);
    script.extension[1] = ScriptedExtensionControl{0, 0x03};
    script.extension[2] = ScriptedExtensionControl{0, 0x03};
    // One all-zero BGR24 frame of 320 x 240 x 3 bytes, matching the delivered format of 320 x 240.
    script.frame.assign(320u * 240u * 3u, 0);
    return script;
}

}  // namespace zp
