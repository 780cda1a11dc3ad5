// The virtual camera: ground-truth geometry from the scenario, computed with OpenCV directly.
// Plane points are wall points (X, Y, 0): without a projector (aspect factor * screen x,
// screen y), with one where the projector throws the screen point (sim/projector.h); camera
// points are OpenCV pixel coordinates of the upright picture.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "sim/projector.h"
#include "sim/scenario.h"

namespace zp::sim {

struct CameraGeometry {
    cv::Matx33d cameraMatrix;
    cv::Mat distortion;      // k1, k2, p1, p2 (1 x 4, CV_64F)
    cv::Size frameSize;
    cv::Vec3d rvec, tvec;
    double aspectFactor = 1.0;
    cv::Size desktopSize;
    ProjectorThrow screen;  // screen points to wall points and back
};

// The pose of a camera at centre (plane units; negative z is in front of the screen) that looks
// at target, rolled by rollDegrees about its view direction.
PoseSpec PoseLookingAt(const cv::Vec3d& centre, const cv::Vec3d& target, double rollDegrees);

// The geometry for frames of frameSize: the lens's intrinsics scale with the frame size.
CameraGeometry MakeGeometry(const Scenario& scenario, cv::Size frameSize, cv::Size desktopSize);

// Camera positions (upright picture) of screen points.
std::vector<cv::Point2d> ProjectScreenPoints(const CameraGeometry& g,
                                             const std::vector<cv::Point2d>& screen);
// Depth of a screen point in front of the camera (camera z); negative when behind it.
double ScreenPointDepth(const CameraGeometry& g, cv::Point2d screen);

// Where each camera sample looks on the screen: sample (a, b) of a grid of
// supersample x supersample samples per camera pixel, as source pixel indices into the
// desktop picture (cv::remap maps). Samples that miss the screen hold -1e4.
struct ScreenMaps {
    cv::Mat mapX, mapY;   // CV_32FC1, frame size times supersample
    int supersample = 1;
    double coverage = 0;  // share of camera pixel centres that see the screen
};
ScreenMaps BuildScreenMaps(const CameraGeometry& g, int supersample);

// Screen point seen at a camera position; false when that ray misses the screen plane.
bool CameraToScreen(const CameraGeometry& g, cv::Point2d camera, cv::Point2d& screen);

}  // namespace zp::sim
