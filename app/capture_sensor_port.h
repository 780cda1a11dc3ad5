// The shell's sensor port on the real capture layer: SensorCapture on a device backend, the
// frame record of the current frame, and the response monitor.
#pragma once

#include <memory>

#include "app/desktop.h"
#include "app/sensor_port.h"
#include "capture/capture_messages.h"
#include "capture/device_backend.h"
#include "capture/driver_setup.h"
#include "capture/graph_notify.h"
#include "capture/response_monitor.h"
#include "capture/sensor_capture.h"
#include "settings/records.h"
#include "vision/frame_record.h"

namespace zp {

class CaptureSensorPort final : public SensorPort, public GraphNotifyTarget {
public:
    // The parameter record is read when the check and the initial settings run, so it may be
    // loaded after construction.
    CaptureSensorPort(DeviceBackend& backend, Desktop& desktop, const ParamRecord& param,
                      CaptureMessages& messages, DriverSetupPaths paths);
    ~CaptureSensorPort() override;

    bool StartupCheck() override;
    void SetReceiverRequired(bool required) override { receiverRequired_ = required; }
    bool BuildGraph(FrameSink& sink) override;
    std::string ErrorText() const override { return capture_.ErrorText(); }
    void Stop() override;
    bool IsSensorLost() override { return capture_.IsSensorLost(); }
    void ApplyInitialSettings() override { capture_.ApplySensorInit(param_); }
    int32_t TickResponseMonitor() override { return monitor_.Tick(); }
    void OnMediaType(const BitmapInfoHeader& header) override;
    void BindFrame(uint8_t* bytes, std::size_t length) override;
    void SetAutoExposure(bool on) override { capture_.SetAutoExposure(on); }

    void PostGraphNotification() override;

    SensorCapture& Capture() { return capture_; }
    FrameRecord& Frame() { return frame_; }

private:
    SensorCapture capture_;
    Desktop& desktop_;
    const ParamRecord& param_;
    CaptureMessages& messages_;
    DriverSetupPaths paths_;
    ResponseMonitor monitor_;
    FrameRecord frame_;
    bool receiverRequired_ = true;
};

}  // namespace zp
