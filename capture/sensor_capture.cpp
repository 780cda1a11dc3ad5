/*
 * Finds a configured sensor among the backend's video devices, opens it with its control channel
 * and runs it into a frame renderer. OpenSensor must come first; BuildGraph then chooses a format,
 * prepares the stream, saves the user's control values and starts streaming, and TeardownGraph
 * undoes all of this. For the length of the start, a companion camera is built and held. When the
 * start fails for lack of bus bandwidth, it is torn down and the start is tried again. Device
 * events arrive on the device's side, are queued under eventLock_ and are drained by IsSensorLost.
 */
#include "capture/sensor_capture.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "settings/wide_text.h"

namespace zp {

namespace {

// Another camera of this vendor is preferred as the companion.
constexpr const char* kCompanionVendor = "VID_3F0C";

}  // namespace

// Converts the record's wide-text identity fields to UTF-8.
SensorIdentity SensorIdentityFromRecord(const ParamRecord& record) {
    SensorIdentity identity;
    identity.vidPid = ToUtf8(record.sensorVidPid);
    identity.userName = ToUtf8(record.sensorUserName);
    identity.defaultName = ToUtf8(record.sensorDefName);
    return identity;
}

SensorCapture::SensorCapture(DeviceBackend& backend) : backend_(backend) {}

SensorCapture::~SensorCapture() {
    TeardownGraph();
    TeardownCompanion();
}

// Stores the code and an error text of the form "0x<code>" followed by a newline and the message;
// snprintf cuts it at 255 characters. It always returns false, so callers can return its result.
bool SensorCapture::Fail(int32_t result, const char* message) {
    lastResult_ = result;
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "0x%x\n%s", static_cast<unsigned>(lastResult_), message);
    errorText_ = buffer;
    return false;
}

// Tears down any earlier graph first. The result is kSensorReady only when the device and its
// control channel both opened; the other results tell a missing sensor, a system error and a name
// mismatch apart.
int32_t SensorCapture::OpenSensor(const SensorIdentity& identity, bool acceptAnyName, bool sameUnitOnly) {
    TeardownGraph();
    foundName_.clear();
    identity_ = identity;
    identityKnown_ = true;
    lastResult_ = kBackendOk;
    unopenablePath_.clear();

    std::vector<VideoDeviceInfo> devices;
    const int32_t listed = backend_.EnumerateDevices(devices);
    if (listed != kBackendOk) {
        Fail(listed, "Couldn't create class enumerator for video input device category");
        return kSensorSystemError;
    }
    if (devices.empty()) {
        Fail(kResultFail, "No video capture device was detected");
        return kSensorNotFound;
    }
    // Only the first device that carries the VID/PID text decides.
    for (const VideoDeviceInfo& info : devices) {
        if (!ContainsNoCase(info.displayName, identity.vidPid)) {
            continue;
        }
        // Another camera of the same model is not the one that went away.
        if (sameUnitOnly && !unitId_.empty() && info.unitId != unitId_) continue;
        foundName_ = info.friendlyName;
        // An error recorded by the enumeration means the device is present but cannot be opened,
        // and its path is kept for the caller.
        if (info.openError != kBackendOk) {
            // There, but not for this user: not the same as a missing sensor.
            unopenablePath_ = info.path;
            Fail(info.openError, "Couldn't bind moniker to filter object.");
            return kSensorSystemError;
        }
        // The device is opened only when the user name matches, or acceptAnyName is set.
        if (acceptAnyName || DeviceNameMatches(info.friendlyName, info.productName, identity.userName)) {
            int32_t result = kBackendOk;
            device_ = backend_.OpenDevice(info, result);
            // The path and unit id are recorded even when the open fails, so a later sameUnitOnly
            // call looks for this same unit.
            devicePath_ = info.path;
            unitId_ = info.unitId;
            if (!device_) {
                Fail(kResultFail, "Couldn't bind moniker to filter object.");
                return kSensorSystemError;
            }
            // Without a control channel the device is released, and the result is a system error.
            const int32_t channel = device_->OpenControlChannel();
            if (channel != kControlChannelOk) {
                Fail(lastResult_, channel == kControlChannelNoModule ? "Create Device Control Error!"
                                                                     : "Create Device Handle Error!");
                device_.reset();
                return kSensorSystemError;
            }
            channelOpen_ = true;
            return kSensorReady;
        }
        // A name mismatch still tells whether the device carries the default name or some other
        // name.
        return DeviceNameMatches(info.friendlyName, info.productName, identity.defaultName) ? kSensorDefaultName
                                                                                             : kSensorForeignName;
    }
    return kSensorNotFound;
}

void SensorCapture::BuildCompanion() {
    TeardownCompanion();
    std::vector<VideoDeviceInfo> devices;
    if (backend_.EnumerateDevices(devices) != kBackendOk) {
        return;
    }
    const std::string& vidPid = identity_.vidPid;
    // A pass skips every device whose display name carries the sensor's VID/PID. The first camera
    // that builds becomes the companion.
    auto tryPass = [&](bool sameVendor) {
        for (const VideoDeviceInfo& info : devices) {
            if (ContainsNoCase(info.displayName, vidPid)) {
                continue;
            }
            if (ContainsNoCase(info.displayName, kCompanionVendor) != sameVendor) {
                continue;
            }
            auto companion = std::make_unique<CompanionGraph>();
            if (companion->Build(backend_, info)) {
                companion_ = std::move(companion);
                companionCount_ = 1;
                return true;
            }
        }
        return false;
    };
    // Cameras of the preferred vendor are tried first, and any other camera only when none of them
    // builds.
    if (!tryPass(true)) {
        tryPass(false);
    }
}

void SensorCapture::TeardownCompanion() {
    if (companion_) {
        companion_->Teardown();
        companion_.reset();
    }
    companionCount_ = 0;
}

// Returns at once when already running. The renderer and graphCreated_ are set up before the
// device check, so TeardownGraph can clean up after a partial build.
bool SensorCapture::BuildGraph(GraphNotifyTarget* window, FrameSink* sink, int32_t width, int32_t height) {
    if (state_ == kGraphRunning) {
        return true;
    }
    lastResult_ = kBackendOk;
    BuildCompanion();

    width_ = width;
    height_ = height;
    sink_ = sink;

    graphCreated_ = true;
    renderer_ = std::make_unique<FrameRenderer>(sink);
    if (!device_) {
        return Fail(kResultPointer, "Cannot add vidcap to filtergraph");
    }
    {
        std::lock_guard<std::mutex> guard(eventLock_);
        notifyTarget_ = window;
    }
    // The callback captures this. TeardownGraph clears it before the device is released.
    device_->SetEventCallback([this](const DeviceEvent& event) { OnDeviceEvent(event); });
    eventsConnected_ = true;

    if (!ChooseFormat(width, height)) {
        return false;
    }
    // The format is set, and the settle delay has passed, before the stream is prepared, so that
    // the prepared stream uses the chosen format.
    std::this_thread::sleep_for(settleDelay_);

    DeliveredFormat delivered;
    const int32_t prepared = device_->PrepareStreaming(delivered);
    if (prepared != kBackendOk) {
        return Fail(prepared, "This graph cannot preview!");
    }
    if (!renderer_->SetMediaType(delivered)) {
        return Fail(kResultFail, "This graph cannot preview!");
    }
    state_ = kGraphBuilt;

    // The controls are saved before ResetControls changes them, so the saved values are the ones
    // the user had.
    KeepControlsAsFound();
    ReadControlRanges();
    ResetControls(true);
    bool running = RunGraph();
    if (!running && lastResult_ == kBackendNoBandwidth && companion_) {
        // The companion holds the bus bandwidth the sensor needs: without it, once more.
        TeardownCompanion();
        running = RunGraph();
    }
    // The companion is released whether or not the start succeeded; it is only held while the
    // sensor starts.
    TeardownCompanion();
    return running;
}

bool SensorCapture::ChooseFormat(int32_t width, int32_t height) {
    std::vector<FormatCapability> caps;
    const int32_t listed = device_->ListFormats(caps);
    if (listed != kBackendOk) {
        return Fail(listed, "Can not find capture interface");
    }
    // RGB24 before YUY2 before MJPG; within one format the first capability of that size. A
    // capability offering the fast rate wins over them all, the fastest first, and runs at its
    // own fastest rate.
    const PixelFormat passes[] = {PixelFormat::RGB24, PixelFormat::YUY2, PixelFormat::MJPG};
    const FormatCapability* chosen = nullptr;
    const FormatCapability* fastest = nullptr;
    // Passes run in format order, so chosen is the first capability of the requested size in the
    // most preferred format present.
    for (const PixelFormat pass : passes) {
        for (const FormatCapability& cap : caps) {
            if (cap.format != pass || cap.width != width || cap.height != height) {
                continue;
            }
            if (chosen == nullptr) chosen = &cap;
            // Only a strictly faster rate replaces fastest, so among equal rates the earlier
            // format wins. For example, with a YUY2 and an MJPG capability of the requested size
            // where only MJPG reaches kFastFrameRate, MJPG is set at its own maximum; if neither
            // reaches it, YUY2 is set at kRequestedFrameRate.
            if (cap.maxFramesPerSecond >= kFastFrameRate &&
                (fastest == nullptr || cap.maxFramesPerSecond > fastest->maxFramesPerSecond)) {
                fastest = &cap;
            }
        }
    }
    if (chosen != nullptr) {
        const FormatCapability& cap = fastest != nullptr ? *fastest : *chosen;
        const int32_t rate = fastest != nullptr ? fastest->maxFramesPerSecond : kRequestedFrameRate;
        // The answer is kept but does not stop the build.
        lastResult_ = device_->SetFormat(cap, rate);
        // A camera may grant less than asked: the rate it runs at is the one frames are judged by.
        const int32_t granted = device_->GrantedFrameRate();
        // A granted rate of zero or less falls back to the requested rate.
        frameRate_.store(granted > 0 ? granted : rate, std::memory_order_release);
        width_ = width;
        height_ = height;
        subtypeIndex_ = static_cast<int32_t>(cap.format);
        return true;
    }
    return Fail(1, "Can not find desire capture size.");
}

bool SensorCapture::RunGraph() {
    if (state_ == kGraphRunning) {
        return true;
    }
    if (!graphCreated_ || !device_ || !renderer_) {
        return false;
    }
    // The callback holds a raw renderer pointer. This stays valid because TeardownGraph stops
    // streaming and detaches the renderer before it is destroyed.
    FrameRenderer* renderer = renderer_.get();
    const int32_t started =
        device_->StartStreaming([renderer](uint8_t* bytes, std::size_t length) { renderer->RenderFrame(bytes, length); });
    if (started != kBackendOk) {
        // A failed start is still stopped, so the device is left in its stopped state.
        device_->StopStreaming();
        return Fail(started, "Cannot run graph");
    }
    state_ = kGraphRunning;
    return true;
}

bool SensorCapture::StopGraph() {
    // Only kGraphStopped counts as already stopped; from built or idle it still asks the device to
    // stop.
    if (state_ == kGraphStopped) {
        return true;
    }
    if (!graphCreated_ || !device_) {
        return false;
    }
    const int32_t stopped = device_->StopStreaming();
    if (stopped != kBackendOk) {
        return Fail(stopped, "Cannot stop graph");
    }
    state_ = kGraphStopped;
    return true;
}

void SensorCapture::TeardownGraph() {
    StopGraph();
    // Even when the stop failed, the backend guarantees no frame follows StopStreaming; the
    // renderer is detached as well so that nothing can reach the sink after this returns.
    if (device_) {
        device_->StopStreaming();
    }
    if (renderer_) {
        renderer_->Detach();
    }
    if (eventsConnected_ && device_) {
        device_->SetEventCallback(nullptr);
    }
    eventsConnected_ = false;
    {
        std::lock_guard<std::mutex> guard(eventLock_);
        notifyTarget_ = nullptr;
        events_.clear();
    }
    // The device is released only after streaming stopped and its callback was cleared, and the
    // renderer only after the device.
    CloseControlChannel();
    device_.reset();
    renderer_.reset();
    graphCreated_ = false;
    width_ = 0;
    height_ = 0;
    sink_ = nullptr;
    state_ = kGraphIdle;
}

// The sensor counts as dedicated when extension selector 1 can be read over the open control
// channel.
bool SensorCapture::IsDedicatedSensor() {
    int32_t value = 0;
    uint32_t capabilities = 0;
    return channelOpen_ && device_->GetExtensionControl(1, value, capabilities);
}

void SensorCapture::KeepControlsAsFound() {
    // Runs at most once per snapshot. It does nothing without a snapshot file or a device, or for
    // a dedicated sensor.
    if (snapshotFile_.empty() || !device_ || snapshotTaken_ || IsDedicatedSensor()) return;
    if (std::optional<ControlSnapshot> left = ReadControlSnapshot(snapshotFile_);
        left && left->camera == identity_.vidPid) {
        // The last run ended without giving them back: these, not what it left, are the user's.
        device_->WriteControls(left->controls);
        snapshot_ = std::move(*left);
        snapshotTaken_ = true;
        return;
    }
    // With no leftover snapshot for this camera, the current values are read, saved to the file
    // and kept.
    ControlSnapshot found{identity_.vidPid, {}};
    if (!device_->ReadAllControls(found.controls)) return;
    // Given back at the end even when the file cannot be written; only a crash then loses them.
    WriteControlSnapshot(snapshotFile_, found);
    snapshot_ = std::move(found);
    snapshotTaken_ = true;
}

void SensorCapture::RestoreControlsAsFound() {
    if (!snapshotTaken_) return;
    // The flag is cleared first, so a second call writes nothing; the file is removed even when no
    // device is left to write to.
    snapshotTaken_ = false;
    if (device_) device_->WriteControls(snapshot_.controls);
    std::error_code ignored;
    std::filesystem::remove(snapshotFile_, ignored);
}

// Called from the device's side. The event is queued and the window only nudged, and IsSensorLost
// later judges the event on the window's thread.
void SensorCapture::OnDeviceEvent(const DeviceEvent& event) {
    std::lock_guard<std::mutex> guard(eventLock_);
    events_.push_back(event);
    if (notifyTarget_ != nullptr) {
        notifyTarget_->PostGraphNotification();
    }
}

// Consumes at most one event with a positive code per call, so queued events are judged one call
// at a time.
bool SensorCapture::IsSensorLost() {
    if (!eventsConnected_) {
        return false;
    }
    DeviceEvent event;
    {
        std::lock_guard<std::mutex> guard(eventLock_);
        // Events without a positive code carry nothing to judge.
        while (!events_.empty() && events_.front().code <= 0) {
            events_.pop_front();
        }
        if (events_.empty()) {
            return false;
        }
        event = events_.front();
        events_.pop_front();
    }
    // An event from any other device, or with no source, is dropped and not counted as a loss of
    // this sensor.
    if (event.source == nullptr || event.source != device_.get()) return false;
    // Capture that ended by itself leaves the program without frames, as a removal does.
    return (event.code == kEventDeviceLost && event.param2 == 0) || event.code == kEventCaptureAborted;
}

}  // namespace zp
