// From a spot's camera position to the screen point the pointer goes to: the camera model, the
// display-aspect divide, the user's screen correction and the lens table's offset.
#pragma once

#include <cstdint>

#include <opencv2/core/types.hpp>

#include "settings/screen_correction.h"
#include "vision/camera_model.h"

namespace zp {

// Radial-tangential distortion on screen coordinates plus an offset. Leaves the point alone
// when k1 + k2 + p1 + p2 is 0 (the offsets are then not applied either). Focal values below
// 0.1 in magnitude count as 0.1.
cv::Point2f ApplyScreenCorrection(const ScreenCorrection& correction, cv::Point2f point);

// The lens record's offset: the first pair for models built from many points, the second when
// the model was built from few (manual alignment).
cv::Point2f LensOffset(const LensModel& lens, bool fewPointsModel);

struct ScreenMapping {
    const CameraModel& model;
    float aspectFactor;  // 0 counts as 1
    const ScreenCorrection& correction;
    bool fewPointsModel;
};

cv::Point2f MapCameraToScreen(const ScreenMapping& mapping, cv::Point2f camera);

}  // namespace zp
