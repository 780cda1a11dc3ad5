// The shell's sensor port on the real capture layer: SensorCapture on a device backend, the
// frame record of the current frame with its spot finder, and the response monitor.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/desktop.h"
#include "app/sensor_port.h"
#include "capture/capture_messages.h"
#include "capture/device_backend.h"
#include "capture/driver_setup.h"
#include "capture/graph_notify.h"
#include "capture/response_monitor.h"
#include "capture/sensor_capture.h"
#include "capture/sensor_startup_check.h"
#include "capture/stall_watch.h"
#include "settings/records.h"
#include "vision/frame_record.h"
#include "vision/spot_finder.h"

namespace zp {

class CaptureSensorPort final : public SensorPort, public GraphNotifyTarget {
public:
    // The parameter record is read when the check and the initial settings run, so it may be
    // loaded after construction.
    // monitorClock: seconds of a monotonic clock for the response monitor (tests); default the
    // steady clock.
    CaptureSensorPort(DeviceBackend& backend, Desktop& desktop, const ParamRecord& param,
                      CaptureMessages& messages, DriverSetupPaths paths,
                      std::function<double()> monitorClock = {});
    ~CaptureSensorPort() override;

    bool StartupCheck() override;
    void SetReceiverRequired(bool required) override { receiverRequired_ = required; }
    void SetWaitWhenMissing(bool wait) override { waitWhenMissing_ = wait; }
    bool SensorMissing() const override { return missing_; }
    // Where a camera chosen in place of a missing sensor is saved; none: nothing is offered.
    void SetIdentitySaver(SaveSensorIdentity save) { saveIdentity_ = std::move(save); }
    bool BuildGraph(FrameSink& sink) override;
    std::string ErrorText() const override { return capture_.ErrorText(); }
    void Stop() override;
    bool IsSensorLost() override { return capture_.IsSensorLost(); }
    bool Reconnect(FrameSink& sink) override;
    void ApplyStageSet(const StageSet& set) override { capture_.ApplyStageSet(set); }
    StallCheck CheckStall() override;
    bool RestartStream() override;
    std::string BusyText() const override;
    // Where the busy camera's text is taken from (the language in use); default the built-in
    // English table.
    void SetTextLookup(std::function<std::string(int32_t)> text) { text_ = std::move(text); }
    // Where the processes are looked up for a busy camera's holders (tests give their own).
    void SetProcRoot(std::filesystem::path root) { procRoot_ = std::move(root); }
    void NoteFrameHandled() override { framesHandled_.fetch_add(1, std::memory_order_acq_rel); }
    void ApplyInitialSettings() override { capture_.ApplySensorInit(param_); }
    int32_t TickResponseMonitor() override;
    void ResetResponseMonitor() override { monitorResetPending_.store(true, std::memory_order_release); }
    void OnMediaType(const BitmapInfoHeader& header) override;
    void BindFrame(uint8_t* bytes, std::size_t length) override;
    void SetAutoExposure(bool on) override { capture_.SetAutoExposure(on); }

    void PostGraphNotification() override;

    SensorCapture& Capture() { return capture_; }
    FrameRecord& Frame() { return frame_; }
    // Sized with the frame record at every media type.
    SpotFinder& Finder() { return finder_; }

private:
    SensorCapture capture_;
    Desktop& desktop_;
    const ParamRecord& param_;
    CaptureMessages& messages_;
    DriverSetupPaths paths_;
    std::function<double()> clock_;
    ResponseMonitor monitor_;  // capture thread only
    std::atomic<uint64_t> framesBegun_{0};
    std::atomic<uint64_t> framesHandled_{0};
    StallWatch stallWatch_;  // main thread only
    std::filesystem::path procRoot_ = "/proc";
    std::function<std::string(int32_t)> text_;
    std::atomic<bool> monitorResetPending_{false};
    FrameRecord frame_;
    SpotFinder finder_;
    bool receiverRequired_ = true;
    bool waitWhenMissing_ = false;
    bool missing_ = false;
    SaveSensorIdentity saveIdentity_;
};

}  // namespace zp
