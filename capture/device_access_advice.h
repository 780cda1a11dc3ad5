// What to tell the user when the sensor is plugged in but its video device cannot be opened.
#pragma once

#include <cstdint>
#include <string>

namespace zp {

// Names the device, the system's reason and the remedy: for a refused permission, membership
// of the "video" group; otherwise closing the program that holds the camera or plugging it in
// again.
std::string DeviceAccessAdvice(const std::string& devicePath, int32_t errorCode);

}  // namespace zp
