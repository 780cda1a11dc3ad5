#include "sim/virtual_camera.h"

#include <cmath>

#include <opencv2/calib3d.hpp>

namespace zp::sim {

namespace {

constexpr float kMiss = -1e4f;

cv::Matx33d Rotation(const cv::Vec3d& rvec) {
    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    return r;
}

}  // namespace

PoseSpec PoseLookingAt(const cv::Vec3d& centre, const cv::Vec3d& target, double rollDegrees) {
    // Camera axes in plane coordinates: z along the view, y as close to the screen's "down"
    // as the view allows, x = y cross z.
    cv::Vec3d z = cv::normalize(target - centre);
    cv::Vec3d down(0.0, 1.0, 0.0);
    cv::Vec3d x = down.cross(z);
    double n = cv::norm(x);
    PoseSpec pose;
    if (n < 1e-9) {
        pose.rvec = {NAN, NAN, NAN};
        pose.tvec = {NAN, NAN, NAN};
        return pose;
    }
    x /= n;
    cv::Vec3d y = z.cross(x);
    double a = rollDegrees * CV_PI / 180.0;
    cv::Vec3d xr = std::cos(a) * x + std::sin(a) * y;
    cv::Vec3d yr = -std::sin(a) * x + std::cos(a) * y;
    cv::Matx33d r(xr[0], xr[1], xr[2], yr[0], yr[1], yr[2], z[0], z[1], z[2]);
    cv::Vec3d rvec;
    cv::Rodrigues(r, rvec);
    pose.rvec = rvec;
    pose.tvec = -(r * centre);
    return pose;
}

CameraGeometry MakeGeometry(const Scenario& scenario, cv::Size frameSize, cv::Size desktopSize) {
    const LensSpec& l = scenario.lens;
    double sx = static_cast<double>(frameSize.width) / l.width;
    double sy = static_cast<double>(frameSize.height) / l.height;
    CameraGeometry g;
    // Pixel centres sit at integers, so scaling keeps the image edge (-0.5) fixed.
    g.cameraMatrix = cv::Matx33d(l.fx * sx, 0, (l.cx + 0.5) * sx - 0.5,  //
                                 0, l.fy * sy, (l.cy + 0.5) * sy - 0.5,  //
                                 0, 0, 1);
    g.distortion = (cv::Mat_<double>(1, 4) << l.k1, l.k2, l.p1, l.p2);
    g.frameSize = frameSize;
    g.rvec = scenario.pose.rvec;
    g.tvec = scenario.pose.tvec;
    g.desktopSize = desktopSize;
    // The aspect is that of the shown picture, so it follows a changed desktop size.
    DesktopSpec d = scenario.desktop;
    d.width = desktopSize.width;
    d.height = desktopSize.height;
    g.aspectFactor = d.AspectFactor();
    // A projector's picture has the shape its throw gives it; the display aspect plays no part.
    if (scenario.projector) {
        g.aspectFactor = 1.0;
        g.screen = ProjectorThrow(*scenario.projector, desktopSize);
    } else {
        g.screen = ProjectorThrow::Flat(g.aspectFactor);
    }
    return g;
}

std::vector<cv::Point2d> ProjectScreenPoints(const CameraGeometry& g,
                                             const std::vector<cv::Point2d>& screen) {
    std::vector<cv::Point3d> plane;
    plane.reserve(screen.size());
    for (const auto& p : screen) {
        cv::Point2d wall;
        // A point whose ray misses the wall is put far outside every picture.
        if (!g.screen.ToWall(p, wall)) wall = {1e7, 1e7};
        plane.emplace_back(wall.x, wall.y, 0.0);
    }
    std::vector<cv::Point2d> camera;
    if (plane.empty()) return camera;
    cv::projectPoints(plane, g.rvec, g.tvec, g.cameraMatrix, g.distortion, camera);
    return camera;
}

double ScreenPointDepth(const CameraGeometry& g, cv::Point2d screen) {
    cv::Matx33d r = Rotation(g.rvec);
    cv::Point2d wall;
    if (!g.screen.ToWall(screen, wall)) return -1.0;
    cv::Vec3d p(wall.x, wall.y, 0.0);
    cv::Vec3d c = r * p + g.tvec;
    return c[2];
}

namespace {

// Intersects the ray through a normalised image point with the wall.
struct PlaneCaster {
    explicit PlaneCaster(const CameraGeometry& g) {
        rt = Rotation(g.rvec).t();
        centre = -(rt * g.tvec);
    }
    bool Cast(double x, double y, cv::Point2d& wall) const {
        cv::Vec3d d = rt * cv::Vec3d(x, y, 1.0);
        if (std::fabs(d[2]) < 1e-12) return false;
        double lambda = -centre[2] / d[2];
        if (lambda <= 0.0) return false;
        wall = {centre[0] + lambda * d[0], centre[1] + lambda * d[1]};
        return true;
    }
    cv::Matx33d rt;
    cv::Vec3d centre;
};

// A fixed number of iterations: OpenCV's error test would project every point once per round.
// The fixed-point iteration gains a factor of |k1 r^2| or better a round, so 40 rounds are far
// below a thousandth of a pixel for every lens that does not fold.
cv::TermCriteria UndistortCriteria() {
    return {cv::TermCriteria::COUNT, 40, 0.0};
}

}  // namespace

bool CameraToScreen(const CameraGeometry& g, cv::Point2d camera, cv::Point2d& screen) {
    std::vector<cv::Point2d> in{camera}, out;
    cv::undistortPoints(in, out, g.cameraMatrix, g.distortion, cv::noArray(), cv::noArray(),
                        UndistortCriteria());
    cv::Point2d wall;
    return PlaneCaster(g).Cast(out[0].x, out[0].y, wall) && g.screen.ToDesktop(wall, screen);
}

ScreenMaps BuildScreenMaps(const CameraGeometry& g, int supersample) {
    ScreenMaps maps;
    maps.supersample = supersample;
    const int w = g.frameSize.width * supersample;
    const int h = g.frameSize.height * supersample;
    std::vector<cv::Point2d> samples;
    samples.reserve(static_cast<std::size_t>(w) * h);
    for (int b = 0; b < h; ++b) {
        for (int a = 0; a < w; ++a) {
            samples.emplace_back((a + 0.5) / supersample - 0.5, (b + 0.5) / supersample - 0.5);
        }
    }
    std::vector<cv::Point2d> normalised;
    cv::undistortPoints(samples, normalised, g.cameraMatrix, g.distortion, cv::noArray(),
                        cv::noArray(), UndistortCriteria());
    PlaneCaster caster(g);
    std::vector<cv::Point2d> wall(normalised.size());
    for (std::size_t k = 0; k < normalised.size(); ++k) {
        if (!caster.Cast(normalised[k].x, normalised[k].y, wall[k])) wall[k] = {NAN, NAN};
    }
    std::vector<cv::Point2d> onScreen;
    g.screen.ToDesktop(wall, onScreen);
    maps.mapX.create(h, w, CV_32FC1);
    maps.mapY.create(h, w, CV_32FC1);
    const double dw = g.desktopSize.width;
    const double dh = g.desktopSize.height;
    long seen = 0;
    long centres = 0;
    std::size_t i = 0;
    for (int b = 0; b < h; ++b) {
        auto* mx = maps.mapX.ptr<float>(b);
        auto* my = maps.mapY.ptr<float>(b);
        const bool centreRow = (b % supersample) == supersample / 2;
        for (int a = 0; a < w; ++a, ++i) {
            const cv::Point2d s = onScreen[i];
            bool hit = std::isfinite(s.x) && s.x >= 0.0 && s.y >= 0.0 && s.x <= dw && s.y <= dh;
            // A screen position x lies between pixel centres x - 0.5 and x + 0.5.
            mx[a] = hit ? static_cast<float>(s.x - 0.5) : kMiss;
            my[a] = hit ? static_cast<float>(s.y - 0.5) : kMiss;
            if (centreRow && (a % supersample) == supersample / 2) {
                ++centres;
                if (hit) ++seen;
            }
        }
    }
    maps.coverage = centres > 0 ? static_cast<double>(seen) / centres : 0.0;
    return maps;
}

}  // namespace zp::sim
