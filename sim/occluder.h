// Things that stand between the screen and the camera for a while: a person in front of the
// screen, a lectern, the edge of something near the lens. Each is a flat polygon of one
// radiance that hides whatever lies behind it, the pen's light included.
#pragma once

#include <limits>
#include <vector>

#include <opencv2/core.hpp>

namespace zp::sim {

enum class OccluderSpace { Screen, Camera };

struct Occluder {
    // Screen: desktop pixels, seen through the lens like the picture; camera: pixels of the
    // upright picture at the lens's frame size (scaled with the frame).
    OccluderSpace space = OccluderSpace::Camera;
    std::vector<cv::Point2d> polygon;
    double brightness = 0.05;  // linear radiance (1.0 a white screen pixel), room light added
    double from = 0.0;         // seconds: there from `from` until before `to`
    double to = std::numeric_limits<double>::infinity();

    bool ActiveAt(double seconds) const { return seconds >= from && seconds < to; }
};

}  // namespace zp::sim
