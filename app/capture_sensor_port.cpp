#include "app/capture_sensor_port.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "app/camera_busy_text.h"
#include "app/window_messages.h"
#include "capture/device_holders.h"
#include "capture/sensor_startup_check.h"
#include "text/string_table.h"
#include "vision/media_type.h"

namespace zp {

namespace {
constexpr int32_t kFrameWidth = 320;
constexpr int32_t kFrameHeight = 240;
}  // namespace

CaptureSensorPort::CaptureSensorPort(DeviceBackend& backend, Desktop& desktop,
                                     const ParamRecord& param, CaptureMessages& messages,
                                     DriverSetupPaths paths, std::function<double()> monitorClock)
    : capture_(backend),
      desktop_(desktop),
      param_(param),
      messages_(messages),
      paths_(std::move(paths)),
      clock_(monitorClock ? monitorClock : [] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }),
      monitor_(clock_),
      text_([](int32_t id) { return BuiltinStringTable().Text(id); }) {
    // The data folder is the current folder.
    capture_.SetControlSnapshotFile(kControlSnapshotFileName);
}

CaptureSensorPort::~CaptureSensorPort() { Stop(); }

bool CaptureSensorPort::StartupCheck() {
    return SensorStartupCheck(capture_, param_, paths_, messages_, std::chrono::milliseconds(1000),
                              receiverRequired_, saveIdentity_, waitWhenMissing_ ? &missing_ : nullptr);
}

bool CaptureSensorPort::BuildGraph(FrameSink& sink) {
    monitor_.Reset();
    stallWatch_.Reset(clock_());
    return capture_.BuildGraph(this, &sink, kFrameWidth, kFrameHeight);
}

bool CaptureSensorPort::Reconnect(FrameSink& sink) {
    // The camera the start-up check accepted, known by its VID/PID and its serial number or USB
    // port: its name was judged then, and another camera of the same model is not it.
    const SensorIdentity identity = capture_.Identity();
    if (identity.vidPid.empty() || capture_.OpenSensor(identity, true, true) != kSensorReady) return false;
    if (!BuildGraph(sink)) {
        capture_.TeardownGraph();
        return false;
    }
    capture_.ApplySensorInit(param_);
    return true;
}

void CaptureSensorPort::Stop() {
    if (capture_.CaptureDeviceBound() && capture_.State() == kGraphRunning) {
        capture_.StopGraph();
        if (!capture_.KeepsControlsAsFound()) {
            // The dedicated sensor is left with its image properties at their minimum.
            capture_.ResetControls(false);
        }
    }
    // Any other camera gets back the settings it had when the program found it (a camera that
    // was pulled out has lost them anyway).
    capture_.RestoreControlsAsFound();
    capture_.TeardownGraph();
}

std::string CaptureSensorPort::BusyText() const {
    if (capture_.LastResult() != EBUSY) return {};
    const std::string& path = capture_.DevicePath();
    return BusyCameraText(path, FindDeviceHolders(procRoot_, path, getuid(), getpid()), text_);
}

StallCheck CaptureSensorPort::CheckStall() {
    if (capture_.State() != kGraphRunning) return StallCheck::Streaming;
    const uint64_t begun = framesBegun_.load(std::memory_order_acquire);
    const bool busy = begun != framesHandled_.load(std::memory_order_acquire);
    switch (stallWatch_.Check(begun, busy, clock_())) {
        case StallVerdict::None:
            return StallCheck::Streaming;
        case StallVerdict::RestartStream:
            std::fprintf(stderr, "zorvanepen: the camera has sent no frame for %.0f s; its stream is restarted\n",
                         kStallSeconds);
            capture_.StopGraph();
            if (capture_.RunGraph()) return StallCheck::Streaming;
            // Another program may have taken the camera while its stream was stopped.
            if (!BusyText().empty()) return StallCheck::Busy;
            std::fprintf(stderr, "zorvanepen: the camera's stream does not start again; it counts as removed\n");
            return StallCheck::Removed;
        case StallVerdict::Removed:
            std::fprintf(stderr,
                         "zorvanepen: the camera still sends no frame after its stream was restarted; it counts "
                         "as removed\n");
            return StallCheck::Removed;
    }
    return StallCheck::Streaming;
}

bool CaptureSensorPort::RestartStream() {
    capture_.StopGraph();
    return capture_.RunGraph();
}

int32_t CaptureSensorPort::TickResponseMonitor() {
    framesBegun_.fetch_add(1, std::memory_order_acq_rel);
    // The reset is asked for on the main thread and done here, where the monitor lives.
    if (monitorResetPending_.exchange(false, std::memory_order_acq_rel)) monitor_.Reset();
    // Judged against the rate the camera runs at, which a fast camera raises above 30.
    monitor_.SetNominalRate(capture_.FrameRate());
    return monitor_.Tick();
}

void CaptureSensorPort::OnMediaType(const BitmapInfoHeader& header) { TakeMediaType(frame_, finder_, header); }

void CaptureSensorPort::BindFrame(uint8_t* bytes, std::size_t length) {
    const int rowBytes = frame_.height > 0 ? static_cast<int>(length / static_cast<std::size_t>(frame_.height)) : 0;
    SetColourData(frame_, bytes, rowBytes);
}

void CaptureSensorPort::PostGraphNotification() { desktop_.Post(MsgGraphNotify, 0, 0); }

}  // namespace zp
