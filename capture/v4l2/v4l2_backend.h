// Cameras through Video4Linux2: enumeration with the USB ids from sysfs, native capture
// formats converted to BGR24 bottom-up on the backend's streaming thread, user and camera
// controls, and the vendor extension unit through the UVC driver.
#pragma once

#include <memory>

#include "capture/device_backend.h"
#include "capture/v4l2/device_calls.h"

namespace zp {

class V4l2Backend final : public DeviceBackend {
public:
    // calls must outlive the backend and every device it opens.
    explicit V4l2Backend(V4l2DeviceCalls& calls);

    int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override;
    std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo& info, int32_t& result) override;

private:
    V4l2DeviceCalls& calls_;
};

}  // namespace zp
