// Cameras through Video4Linux2: enumeration with the USB ids from sysfs, native capture
// formats converted to BGR24 bottom-up on the backend's streaming thread, user and camera
// controls, and the vendor extension unit through the UVC driver.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "capture/device_backend.h"
#include "capture/v4l2/device_calls.h"

namespace zp {

class V4l2Backend final : public DeviceBackend {
public:
    // calls must outlive the backend and every device it opens. A device whose frames cannot
    // be used for unusableFrameLimit ends its capture with kEventCaptureAborted.
    explicit V4l2Backend(V4l2DeviceCalls& calls,
                         std::chrono::milliseconds unusableFrameLimit = std::chrono::milliseconds(2000));

    int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override;
    std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo& info, int32_t& result) override;

private:
    // "USB\VID_xxxx&PID_yyyy&MI_nn\" from sysfs; empty when the node has no USB device.
    std::string UsbIds(const std::string& node);
    // "serial:<serial>" or "port:<bus info>" (see VideoDeviceInfo::unitId).
    std::string UnitId(const std::string& node, const std::string& busInfo);

    V4l2DeviceCalls& calls_;
    std::chrono::milliseconds unusableFrameLimit_;
};

}  // namespace zp
