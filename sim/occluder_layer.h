// The occluders as the camera sees them: one coverage mask per occluder at the frame's size
// (edges supersampled, then the optics' blur), laid over the scene while it stands there.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "sim/occluder.h"
#include "sim/virtual_camera.h"

namespace zp::sim {

class OccluderLayer {
public:
    OccluderLayer() = default;
    // lensSize: the frame size camera-space polygons are given for.
    OccluderLayer(const std::vector<Occluder>& occluders, const CameraGeometry& geometry, cv::Size lensSize,
                  int supersample, double blurSigma);

    bool Empty() const { return occluders_.empty(); }

    // Lays the occluders standing there at seconds over radiance (CV_32FC3): a pixel covered
    // by a share c becomes (1 - c) * radiance + c * (brightness + ambient).
    void Apply(cv::Mat& radiance, double seconds, double ambient) const;

    // The share of each pixel hidden at seconds (CV_32F, 0 ... 1); empty when nothing stands.
    cv::Mat Cover(double seconds) const;

private:
    std::vector<Occluder> occluders_;
    std::vector<cv::Mat> masks_;  // CV_32F coverage, one per occluder
};

}  // namespace zp::sim
