// Reads the scenario's "projector": where it stands, where it aims and its lens.
#include "sim/scenario_sections.h"

#include <cmath>

#include "sim/virtual_camera.h"

namespace zp::sim::reading {

// Leaves projector untouched when the key is absent. Roll, throw ratio and k1 are range-checked
// with defaults. The principal point may lie up to one desktop size outside the desktop on each
// side, for example x in [-1920, 3840] for a 1920-wide desktop.
void ReadProjector(Object& root, const DesktopSpec& desktop, std::optional<ProjectorSpec>& projector) {
    const json* v = root.Find("projector");
    if (v == nullptr) return;
    Object o(*v, "projector");
    ProjectorSpec p;
    auto c = o.Numbers("position", 3, true);
    p.position = {c[0], c[1], c[2]};
    if (p.position[2] >= 0.0) Fail("projector.position", "must stand in front of the wall (z < 0)");
    p.lookAt = o.Point("look_at", {}, true);
    p.roll = o.NumberIn("roll", 0, -180, 180);
    p.throwRatio = o.NumberIn("throw_ratio", p.throwRatio, 0.2, 10);
    if (o.Has("principal")) {
        const cv::Point2d pp = o.Point("principal", {});
        if (pp.x < -desktop.width || pp.x > 2.0 * desktop.width || pp.y < -desktop.height ||
            pp.y > 2.0 * desktop.height) {
            Fail("projector.principal", "must lie within a desktop size of the desktop");
        }
        p.principal = pp;
    }
    p.k1 = o.NumberIn("k1", 0, -0.5, 0.5);
    p.keystoneCorrected = o.Bool("keystone_corrected", false);
    const PoseSpec pose = PoseLookingAt(p.position, cv::Vec3d(p.lookAt.x, p.lookAt.y, 0.0), p.roll);
    // Builds the same pose ProjectorThrow will build, so a look_at that yields a non-finite
    // rotation is rejected here instead of reaching it. projector is assigned last, after every
    // key has been read and checked.
    if (!std::isfinite(pose.rvec[0])) Fail("projector", "the optical axis is parallel to the wall's vertical");
    o.Finish();
    projector = p;
}

}  // namespace zp::sim::reading
