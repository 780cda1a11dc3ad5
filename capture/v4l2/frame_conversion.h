// Turning a captured buffer into the BGR24 bottom-up frame the sink receives.
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace zp {

// Converts one captured buffer of the given V4L2 pixel format (BGR24, YUYV or MJPEG/JPEG) at
// width x height into `out` (CV_8UC3, bottom-up: row 0 is the picture's bottom row).
// False for a short, corrupt or differently sized buffer; `out` is then unspecified.
bool ConvertToBottomUpBgr(uint32_t fourcc, const uint8_t* data, std::size_t length, int width, int height,
                          std::size_t bytesPerLine, cv::Mat& out);

}  // namespace zp
