/*
 * Projects a ring of 16 points around the desktop's plane rectangle into the camera picture, and
 * converts floats to int32 with saturation.
 */
#include "workflows/screen_border.h"

#include <cmath>

namespace zp {

int32_t TruncateToInt32(float value) {
    // NaN gives 0 and values outside the int32 range saturate; others truncate toward zero, so
    // -0.7 gives 0.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

std::array<cv::Point, 16> ScreenBorderPoints(const CameraModel& model, int32_t desktopWidth, int32_t desktopHeight,
                                             float aspectFactor, int32_t margin) {
    // A zero factor counts as 1. Example: width 1920, factor 1, margin 20 gives l -20, r 1940, mx
    // 960, qx1 470; top and bottom always extend 10.
    const float factor = aspectFactor == 0.0f ? 1.0f : aspectFactor;
    const auto planeWidth = static_cast<int32_t>(static_cast<float>(desktopWidth) * factor);
    const int32_t l = -margin;
    const int32_t t = -10;
    const int32_t r = planeWidth + margin;
    const int32_t b = desktopHeight + 10;
    const int32_t mx = (l + r) / 2;
    const int32_t my = (t + b) / 2;
    const int32_t qx1 = (l + mx) / 2;
    const int32_t qx3 = (mx + r) / 2;
    const int32_t qy1 = (t + my) / 2;
    const int32_t qy3 = (my + b) / 2;
    // The points run along the top left to right, down the right side, back along the bottom and
    // up the left: five per side, corners shared.
    const std::array<cv::Point, 16> plane{{{l, t}, {qx1, t}, {mx, t}, {qx3, t}, {r, t}, {r, qy1}, {r, my}, {r, qy3},
                                           {r, b}, {qx3, b}, {mx, b}, {qx1, b}, {l, b}, {l, qy3}, {l, my}, {l, qy1}}};
    std::array<cv::Point, 16> camera{};
    for (std::size_t k = 0; k < plane.size(); ++k) {
        const cv::Point2f c =
            model.PlaneToCamera({static_cast<float>(plane[k].x), static_cast<float>(plane[k].y)});
        camera[k] = cv::Point(TruncateToInt32(c.x), TruncateToInt32(c.y));
    }
    return camera;
}

}  // namespace zp
