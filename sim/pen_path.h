// The pen's true screen position over time, from the scenario's path segments.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "sim/scenario.h"

namespace zp::sim {

struct PenState {
    bool on = false;        // the tip is lit (touching the screen)
    cv::Point2d position;   // screen pixels; the last position while unlit
};

class PenPath {
public:
    PenPath() = default;
    PenPath(const std::vector<PenSegment>& segments, cv::Size desktop);

    PenState At(double seconds) const;
    // When the last segment ends, in seconds; 0 without a path.
    double End() const { return end_; }
    bool Empty() const { return segments_.empty(); }

private:
    struct Timed {
        PenSegment segment;
        double start = 0.0;
        double length = 0.0;
    };
    PenState Within(const Timed& t, double local) const;

    std::vector<Timed> segments_;
    cv::Size desktop_;
    double end_ = 0.0;
};

}  // namespace zp::sim
