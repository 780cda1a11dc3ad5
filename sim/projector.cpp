/*
 * Maps desktop pixels to points on the wall plane z = 0 and back, in one of three ways fixed at
 * construction. With no projector, x is scaled by the aspect factor. With keystone correction, the
 * desktop is stretched linearly onto the largest upright rectangle found inside the throw's
 * outline. Otherwise each pixel follows the projector's distorted pinhole ray: PanelToWall inverts
 * the lens with undistortPoints, and the bulk ToDesktop runs the forward model with projectPoints.
 * The constructor sets the intrinsics, pose and centre before tracing the outline, because tracing
 * calls PanelToWall on the object being built.
 */
#include "sim/projector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "sim/virtual_camera.h"

namespace zp::sim {

namespace {

// Fill value for desktop points that no panel pixel reaches; the single-point ToDesktop reports
// such a miss by testing x for finiteness.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mounted upside down (a roll beyond a quarter turn) the projector shows its picture turned
// by half a turn, as the ceiling mode of every projector does, so the desktop stays upright.
bool UpsideDown(double roll) { return std::fabs(roll) > 90.0; }

// A half turn inside the desktop: on a 1920 x 1080 desktop (100, 50) becomes (1820, 1030). It is
// its own inverse, so the same call serves both directions.
cv::Point2d Turned(cv::Point2d p, cv::Size size) { return {size.width - p.x, size.height - p.y}; }

// Samples of the panel's border on the wall: the outline of everything the projector can light.
std::vector<cv::Point2f> ThrowOutline(const ProjectorThrow& t, cv::Size desktop,
                                      bool (ProjectorThrow::*toWall)(cv::Point2d, cv::Point2d&) const) {
    // Walks the border from (0, 0) edge by edge, 24 samples per edge and 96 in all, taking each
    // edge's start corner but not its end. Samples whose ray misses the wall are dropped, so the
    // outline can hold fewer points.
    constexpr int kPerEdge = 24;
    std::vector<cv::Point2f> outline;
    const double w = desktop.width;
    const double h = desktop.height;
    const cv::Point2d corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int e = 0; e < 4; ++e) {
        const cv::Point2d a = corners[e];
        const cv::Point2d b = corners[(e + 1) % 4];
        for (int k = 0; k < kPerEdge; ++k) {
            cv::Point2d wall;
            if ((t.*toWall)(a + (b - a) * (static_cast<double>(k) / kPerEdge), wall)) {
                outline.emplace_back(static_cast<float>(wall.x), static_cast<float>(wall.y));
            }
        }
    }
    return outline;
}

// Tests only 24 points on the rectangle's border, 6 per edge, not its interior. A point lying
// exactly on the outline (test result 0) still counts as inside. It relies on the outline's points
// being in border order.
bool RectangleInside(const std::vector<cv::Point2f>& outline, cv::Point2d centre, double halfWidth,
                     double halfHeight) {
    constexpr int kPerEdge = 6;
    const cv::Point2d corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int e = 0; e < 4; ++e) {
        const cv::Point2d a = corners[e];
        const cv::Point2d b = corners[(e + 1) % 4];
        for (int k = 0; k < kPerEdge; ++k) {
            const cv::Point2d u = a + (b - a) * (static_cast<double>(k) / kPerEdge);
            const cv::Point2f p(static_cast<float>(centre.x + u.x * halfWidth),
                                static_cast<float>(centre.y + u.y * halfHeight));
            if (cv::pointPolygonTest(outline, p, false) < 0) return false;
        }
    }
    return true;
}

// The largest upright rectangle of the desktop's aspect inside the throw: a grid of centres,
// each grown as far as it fits.
cv::Rect2d LargestPicture(const std::vector<cv::Point2f>& outline, cv::Size desktop) {
    const cv::Rect2f box = cv::boundingRect(outline);
    const double aspect = static_cast<double>(desktop.height) / desktop.width;
    cv::Rect2d best;
    constexpr int kSteps = 24;
    // A 23 x 23 grid of centres strictly inside the bounding box. A centre where even a rectangle
    // 0.002 wide does not fit is skipped. Otherwise the half-width is bisected 30 times between 0
    // and the box's width, and the widest result wins.
    for (int iy = 1; iy < kSteps; ++iy) {
        for (int ix = 1; ix < kSteps; ++ix) {
            const cv::Point2d c(box.x + box.width * ix / kSteps, box.y + box.height * iy / kSteps);
            double lo = 0.0;
            double hi = box.width;
            if (!RectangleInside(outline, c, 1e-3, 1e-3 * aspect)) continue;
            for (int k = 0; k < 30; ++k) {
                const double mid = 0.5 * (lo + hi);
                (RectangleInside(outline, c, mid, mid * aspect) ? lo : hi) = mid;
            }
            if (2.0 * lo > best.width) best = cv::Rect2d(c.x - lo, c.y - lo * aspect, 2.0 * lo, 2.0 * lo * aspect);
        }
    }
    return best;
}

}  // namespace

ProjectorThrow ProjectorThrow::Flat(double aspectFactor) {
    ProjectorThrow t;
    t.aspectFactor_ = aspectFactor;
    return t;
}

ProjectorThrow::ProjectorThrow(const ProjectorSpec& spec, cv::Size desktop) : present_(true), desktop_(desktop) {
    const double f = spec.throwRatio * desktop.width;
    // The default principal point is the middle of the panel's bottom edge. On an upside-down
    // mount it is turned with the panel, so the axis still meets the same desktop pixel.
    cv::Point2d principal = spec.principal.value_or(cv::Point2d(desktop.width / 2.0, desktop.height));
    const bool turned = UpsideDown(spec.roll);
    if (turned) principal = Turned(principal, desktop);
    k_ = cv::Matx33d(f, 0, principal.x, 0, f, principal.y, 0, 0, 1);
    distortion_ = (cv::Mat_<double>(1, 4) << spec.k1, 0.0, 0.0, 0.0);
    k1_ = spec.k1;
    const PoseSpec pose = PoseLookingAt(spec.position, cv::Vec3d(spec.lookAt.x, spec.lookAt.y, 0.0), spec.roll);
    cv::Rodrigues(pose.rvec, rotation_);
    tvec_ = pose.tvec;
    centre_ = -(rotation_.t() * tvec_);
    corrected_ = spec.keystoneCorrected;
    upsideDown_ = turned;
    if (corrected_) {
        picture_ = LargestPicture(ThrowOutline(*this, desktop, &ProjectorThrow::PanelToWall), desktop);
    }
}

bool ProjectorThrow::PanelToWall(cv::Point2d panel, cv::Point2d& wall) const {
    std::vector<cv::Point2d> in{panel};
    std::vector<cv::Point2d> rays;
    cv::undistortPoints(in, rays, k_, distortion_, cv::noArray(), cv::noArray(),
                        cv::TermCriteria(cv::TermCriteria::COUNT, 40, 0.0));
    const cv::Vec3d d = rotation_.t() * cv::Vec3d(rays[0].x, rays[0].y, 1.0);
    if (std::fabs(d[2]) < 1e-12) return false;
    // The ray is centre + lambda d, and it meets z = 0 at lambda = -centre.z / d.z. A non-positive
    // lambda means the wall lies behind the projector.
    const double lambda = -centre_[2] / d[2];
    if (lambda <= 0.0) return false;
    wall = {centre_[0] + lambda * d[0], centre_[1] + lambda * d[1]};
    return true;
}

bool ProjectorThrow::ToWall(cv::Point2d desktop, cv::Point2d& wall) const {
    if (!present_) {
        wall = {aspectFactor_ * desktop.x, desktop.y};
        return true;
    }
    if (corrected_) {
        wall = {picture_.x + desktop.x / desktop_.width * picture_.width,
                picture_.y + desktop.y / desktop_.height * picture_.height};
        return true;
    }
    return PanelToWall(upsideDown_ ? Turned(desktop, desktop_) : desktop, wall);
}

bool ProjectorThrow::ToDesktop(cv::Point2d wall, cv::Point2d& desktop) const {
    std::vector<cv::Point2d> out;
    ToDesktop(std::vector<cv::Point2d>{wall}, out);
    desktop = out[0];
    return std::isfinite(desktop.x);
}

void ProjectorThrow::ToDesktop(const std::vector<cv::Point2d>& wall, std::vector<cv::Point2d>& desktop) const {
    // Every entry starts as NaN, so points filtered out below stay misses.
    desktop.assign(wall.size(), cv::Point2d(kNaN, kNaN));
    if (!present_) {
        for (std::size_t i = 0; i < wall.size(); ++i) desktop[i] = {wall[i].x / aspectFactor_, wall[i].y};
        return;
    }
    if (corrected_) {
        for (std::size_t i = 0; i < wall.size(); ++i) {
            desktop[i] = {(wall[i].x - picture_.x) / picture_.width * desktop_.width,
                          (wall[i].y - picture_.y) / picture_.height * desktop_.height};
        }
        return;
    }
    std::vector<cv::Point3d> object;
    std::vector<std::size_t> index;
    object.reserve(wall.size());
    for (std::size_t i = 0; i < wall.size(); ++i) {
        if (!std::isfinite(wall[i].x)) continue;
        const cv::Vec3d p = rotation_ * cv::Vec3d(wall[i].x, wall[i].y, 0.0) + tvec_;
        if (p[2] <= 0.0) continue;
        // Beyond the radius where a barrel lens folds over no panel pixel reaches the wall.
        const double r2 = (p[0] * p[0] + p[1] * p[1]) / (p[2] * p[2]);
        // The lens maps radius r to r (1 + k1 r^2), whose slope 1 + 3 k1 r^2 must stay above 0.05.
        // With k1 = -0.5, points with r^2 at or beyond about 0.633 are skipped; k1 >= 0 never
        // skips.
        if (1.0 + 3.0 * k1_ * r2 <= 0.05) continue;
        object.emplace_back(wall[i].x, wall[i].y, 0.0);
        index.push_back(i);
    }
    if (object.empty()) return;
    std::vector<cv::Point2d> panel;
    cv::Vec3d rvec;
    cv::Rodrigues(rotation_, rvec);
    cv::projectPoints(object, rvec, tvec_, k_, distortion_, panel);
    for (std::size_t j = 0; j < index.size(); ++j) {
        desktop[index[j]] = upsideDown_ ? Turned(panel[j], desktop_) : panel[j];
    }
}

}  // namespace zp::sim
