// A projector that throws the desktop onto the wall the camera looks at. Without one the
// desktop is the screen plane itself (x stretched by the display aspect); with one, a desktop
// pixel travels along the projector's ray to the wall, so a tilted projector draws a
// trapezoid unless it corrects its keystone. Computed with OpenCV directly.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace zp::sim {

struct ProjectorSpec {
    cv::Vec3d position;             // wall units (desktop pixels); negative z is in front of the wall
    cv::Point2d lookAt;             // the wall point the optical axis passes through
    double roll = 0.0;              // degrees about the axis; 180 for a ceiling mount
    double throwRatio = 1.5;        // distance / picture width when square to the wall
    std::optional<cv::Point2d> principal;  // desktop pixel on the axis; default [W/2, H]
    double k1 = 0.0;                // radial distortion of the projector's lens
    bool keystoneCorrected = false; // pre-warps to the largest upright rectangle of the desktop's aspect
};

// Desktop pixels to wall points and back for one desktop size.
class ProjectorThrow {
public:
    ProjectorThrow() = default;  // no projector: the wall is the desktop, x times the aspect
    ProjectorThrow(const ProjectorSpec& spec, cv::Size desktop);
    static ProjectorThrow Flat(double aspectFactor);

    bool Present() const { return present_; }
    // Wall point of a desktop point; false when its ray misses the wall.
    bool ToWall(cv::Point2d desktop, cv::Point2d& wall) const;
    // Desktop point that lands on a wall point; false when no desktop pixel's light gets
    // there (behind the projector or, with keystone correction, outside the picture).
    bool ToDesktop(cv::Point2d wall, cv::Point2d& desktop) const;
    // The same for many points at once (the render maps); misses hold NaN.
    void ToDesktop(const std::vector<cv::Point2d>& wall, std::vector<cv::Point2d>& desktop) const;

private:
    // Wall point lit by a panel pixel (before any turn of an upside-down mount).
    bool PanelToWall(cv::Point2d panel, cv::Point2d& wall) const;

    bool present_ = false;
    double aspectFactor_ = 1.0;
    cv::Matx33d k_;
    cv::Mat distortion_;  // k1, 0, 0, 0
    cv::Matx33d rotation_;  // wall to projector
    cv::Vec3d tvec_;
    cv::Vec3d centre_;
    double k1_ = 0.0;
    bool corrected_ = false;
    bool upsideDown_ = false;
    cv::Rect2d picture_;  // keystone correction: the desktop's rectangle on the wall
    cv::Size desktop_;
};

}  // namespace zp::sim
