// Reads the scenario's "camera": the lens and the pose.
#include "sim/scenario_sections.h"

#include <cmath>

#include "sim/virtual_camera.h"

namespace zp::sim::reading {

// Size is optional and keeps the lens's prior width and height when it is absent. The principal
// point is bounded by whichever size results, so size must be read first.
void ReadLens(Object& cam, LensSpec& l) {
    Object o(cam.Need("lens"), "camera.lens");
    auto size = o.Numbers("size", 2);
    if (!size.empty()) {
        if (size[0] < 16 || size[1] < 16 || size[0] > 4096 || size[1] > 4096 ||
            size[0] != std::floor(size[0]) || size[1] != std::floor(size[1])) {
            Fail("camera.lens.size", "expected [width, height] in whole pixels, 16 to 4096");
        }
        l.width = static_cast<int>(size[0]);
        l.height = static_cast<int>(size[1]);
    }
    // Focal lengths are bounded to 1 to 1e5 pixels, and the principal point to the picture's own
    // extent.
    l.fx = o.NumberIn("fx", 0, 1, 1e5, true);
    l.fy = o.NumberIn("fy", 0, 1, 1e5, true);
    l.cx = o.NumberIn("cx", 0, 0, l.width, true);
    l.cy = o.NumberIn("cy", 0, 0, l.height, true);
    // Distortion terms are zero, meaning no distortion, unless they are given.
    l.k1 = o.NumberIn("k1", 0, -2, 2);
    l.k2 = o.NumberIn("k2", 0, -2, 2);
    l.p1 = o.NumberIn("p1", 0, -0.5, 0.5);
    l.p2 = o.NumberIn("p2", 0, -0.5, 0.5);
    o.Finish();
}

void ReadPose(Object& cam, const DesktopSpec& desktop, PoseSpec& p) {
    Object o(cam.Need("pose"), "camera.pose");
    // Exactly one of the two forms must be used. Keys from both forms, or from neither, fail.
    bool vectors = o.Has("rvec") || o.Has("tvec");
    bool lookAt = o.Has("position") || o.Has("look_at");
    if (vectors == lookAt) {
        Fail("camera.pose", "give either rvec and tvec or position and look_at");
    }
    if (vectors) {
        auto r = o.Numbers("rvec", 3, true);
        auto t = o.Numbers("tvec", 3, true);
        p.rvec = {r[0], r[1], r[2]};
        p.tvec = {t[0], t[1], t[2]};
    } else {
        auto c = o.Numbers("position", 3, true);
        auto l = o.Numbers("look_at", 2, true);
        double roll = o.NumberIn("roll", 0, -180, 180);
        cv::Vec3d centre(c[0], c[1], c[2]);
        // The target lies on the screen plane z = 0, so look_at needs only x and y.
        cv::Vec3d target(l[0], l[1], 0.0);
        if (cv::norm(target - centre) < 1e-6) {
            Fail("camera.pose.look_at", "must differ from the position");
        }
        p = PoseLookingAt(centre, target, roll);
        // A non-finite result from PoseLookingAt is taken as a degenerate view direction and
        // reported, so no NaN pose is produced.
        if (!std::isfinite(p.rvec[0]) || !std::isfinite(p.tvec[0])) {
            Fail("camera.pose", "the view direction is parallel to the screen's vertical");
        }
    }
    (void)desktop;
    o.Finish();
}

}  // namespace zp::sim::reading
