// The picture formats a UVC camera declares in its USB descriptors (sysfs "descriptors"): what
// it offers can be told without opening the camera, so also for a user who may not use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

struct UvcFrameSize {
    std::string format;  // "YUYV", "NV12", "MJPG", or the GUID's first four characters
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxFramesPerSecond = 0;  // from the shortest frame interval, rounded; 0 unknown
};

// Every frame size of every format in the video streaming interfaces, in descriptor order.
// Truncated or malformed descriptors end the walk.
std::vector<UvcFrameSize> ListUvcFrameSizes(std::string_view descriptors);

}  // namespace zp
