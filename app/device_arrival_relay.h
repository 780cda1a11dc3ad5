// Hands the monitor's word of a new video device to the main thread, where a program waiting
// for its camera looks at once.
#pragma once

#include "app/desktop.h"
#include "app/window_messages.h"
#include "capture/device_arrival_monitor.h"

namespace zp {

inline bool RelayDeviceArrivals(DeviceArrivalMonitor& monitor, Desktop& desktop) {
    return monitor.Start([&desktop](const std::string&) { desktop.Post(MsgVideoDeviceAdded, 0, 0); });
}

}  // namespace zp
