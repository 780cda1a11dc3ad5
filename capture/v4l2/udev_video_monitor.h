// The device manager's word on video devices, through libudev as desktop video software gets
// it: one thread on a monitor of the video4linux subsystem.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capture/device_arrival_monitor.h"

struct udev;
struct udev_monitor;

namespace zp {

class UdevVideoMonitor final : public DeviceArrivalMonitor {
public:
    UdevVideoMonitor();
    ~UdevVideoMonitor() override;
    UdevVideoMonitor(const UdevVideoMonitor&) = delete;
    UdevVideoMonitor& operator=(const UdevVideoMonitor&) = delete;

    bool Start(OnAdded onAdded) override;
    void Stop() override;

    // The video4linux device nodes the device manager knows now, in its order.
    std::vector<std::string> ListVideoNodes() const;

private:
    void Watch(OnAdded onAdded);

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int wakeFd_ = -1;  // an eventfd that ends the watch
    std::thread thread_;
};

}  // namespace zp
