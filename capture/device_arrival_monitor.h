// Word that a video device has appeared, so that a program waiting for its camera need not
// wait for its next look. The system's monitor (capture/v4l2/udev_video_monitor.h) watches the
// device manager; tests bring their own.
#pragma once

#include <functional>
#include <string>

namespace zp {

class DeviceArrivalMonitor {
public:
    // Called on the monitor's own thread with the new device's node ("/dev/video2").
    using OnAdded = std::function<void(const std::string& node)>;

    virtual ~DeviceArrivalMonitor() = default;
    // False when the monitor cannot watch (the program then only looks now and then).
    virtual bool Start(OnAdded onAdded) = 0;
    // When it returns, no call of onAdded is running or will follow. Safe twice.
    virtual void Stop() = 0;
};

}  // namespace zp
