// The border of the screen as the camera sees it.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "vision/camera_model.h"

namespace zp {

// Truncation toward zero that stays defined for points mapped far off (or through a
// degenerate model): values beyond int32 saturate and NaN becomes 0.
int32_t TruncateToInt32(float value);

// 16 camera points, clockwise from the top-left corner, of the desktop rectangle in plane
// coordinates grown by `margin` left and right and by 10 at the top and bottom.
std::array<cv::Point, 16> ScreenBorderPoints(const CameraModel& model, int32_t desktopWidth, int32_t desktopHeight,
                                             float aspectFactor, int32_t margin);

}  // namespace zp
