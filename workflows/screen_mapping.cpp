/*
 * A camera point goes through the model into plane coordinates and has its x divided by the aspect
 * factor. It then takes the screen correction and the lens table's offset, in that order.
 */
#include "workflows/screen_mapping.h"

#include <cmath>

namespace zp {

namespace {

// Keeps the divisions finite. For example, 0.05 or -0.05 both become 0.1.
float UsableFocal(float f) { return std::fabs(f) >= 0.1f ? f : 0.1f; }

}  // namespace

cv::Point2f ApplyScreenCorrection(const ScreenCorrection& c, cv::Point2f point) {
    // Only the sum is tested, so k1 0.1 with k2 -0.1 also returns the point unchanged.
    if (c.k1 + c.k2 + c.p1 + c.p2 == 0.0f) return point;
    const float fx = UsableFocal(c.fx);
    const float fy = UsableFocal(c.fy);
    // u and v are the point's offsets from (cx, cy) in focal units, the terms the distortion
    // polynomial is written in.
    const float u = (point.x - c.cx) / fx;
    const float v = (point.y - c.cy) / fy;
    const float r2 = u * u + v * v;
    const float radial = 1.0f + c.k1 * r2 + c.k2 * r2 * r2;
    const float x = c.cx + c.ox + fx * (u * radial + 2.0f * c.p1 * u * v + c.p2 * (r2 + 2.0f * u * u));
    const float y = c.cy + c.oy + fy * (v * radial + c.p1 * (r2 + 2.0f * v * v) + 2.0f * c.p2 * u * v);
    return {x, y};
}

cv::Point2f LensOffset(const LensModel& lens, bool fewPointsModel) {
    const auto& pair = fewPointsModel ? lens.offsetB : lens.offsetA;
    return {pair[0], pair[1]};
}

cv::Point2f MapCameraToScreen(const ScreenMapping& mapping, cv::Point2f camera) {
    const float factor = mapping.aspectFactor == 0.0f ? 1.0f : mapping.aspectFactor;
    cv::Point2f p = mapping.model.CameraToPlane(camera);
    p.x /= factor;
    p = ApplyScreenCorrection(mapping.correction, p);
    // The lens offset is added last, after the correction, whichever pair fewPointsModel selects.
    return p + LensOffset(mapping.model.Lens(), mapping.fewPointsModel);
}

}  // namespace zp
