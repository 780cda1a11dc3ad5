// Scenario checks that need the camera geometry.
#include <cmath>
#include <sstream>

#include "sim/scenario_reader.h"
#include "sim/virtual_camera.h"

namespace zp::sim {

namespace {

// The radial distortion must stay one-to-one out to the picture's corners, or the picture
// would show parts of the scene twice.
bool LensFolds(const LensSpec& l) {
    // rdMax is the largest normalised radius at the outer edges of the four corner pixels, the
    // farthest distorted radius the picture must reach.
    double rdMax = 0.0;
    for (double u : {-0.5, l.width - 0.5}) {
        for (double v : {-0.5, l.height - 0.5}) {
            double x = (u - l.cx) / l.fx;
            double y = (v - l.cy) / l.fy;
            rdMax = std::max(rdMax, std::sqrt(x * x + y * y));
        }
    }
    // Walks the undistorted radius outward: the lens folds if the slope 1 + 3 k1 r^2 + 5 k2 r^4
    // drops to 0.05 before the distorted radius reaches rdMax. With k1 = -0.5 and k2 = 0 the slope
    // reaches 0.05 at r = 0.796, where the distorted radius is 0.544, so a picture reaching
    // farther folds.
    for (double r = 0.0; r < 20.0; r += 0.0005) {
        double r2 = r * r;
        double slope = 1.0 + 3.0 * l.k1 * r2 + 5.0 * l.k2 * r2 * r2;
        if (slope <= 0.05) return true;
        if (r * (1.0 + l.k1 * r2 + l.k2 * r2 * r2) >= rdMax) return false;
    }
    // Reaching r = 20 without covering the corners also counts as folding.
    return true;
}

}  // namespace

std::string CheckScenarioGeometry(const Scenario& s) {
    if (LensFolds(s.lens)) {
        return "camera.lens: the distortion folds over inside the picture (k1, k2 too strong)";
    }
    cv::Size desktop(s.desktop.width, s.desktop.height);
    CameraGeometry g = MakeGeometry(s, {s.lens.width, s.lens.height}, desktop);
    const double w = desktop.width;
    const double h = desktop.height;
    for (cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(w, 0), cv::Point2d(0, h),
                               cv::Point2d(w, h)}) {
        if (ScreenPointDepth(g, corner) <= 1e-6) {
            return "camera.pose: the screen lies partly behind the camera";
        }
    }
    ScreenMaps maps = BuildScreenMaps(g, 1);
    if (maps.coverage < 0.01) {
        std::ostringstream m;
        // A coverage of 0.0042 is shown as round(4.2) / 10 = 0.4 %.
        m << "camera.pose: the camera does not see the screen (it fills "
          << std::round(maps.coverage * 1000.0) / 10.0 << "% of the picture)";
        return m.str();
    }
    // An empty string means every check passed.
    return {};
}

}  // namespace zp::sim
