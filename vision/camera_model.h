// The calibrated pinhole camera that maps camera pixels to the screen plane and back.
//
// Plane coordinates are screen pixels whose x has been multiplied by the display-aspect
// factor, z = 0. Two mappings share the lens: the posed rectangle, where the pose (R, t) maps a
// plane point (X, Y, 0) to camera coordinates, and the plane mapping, a full homography from
// undistorted camera pixels to the plane that also holds a picture a tilted projector throws
// as a trapezoid.
// Every value is float32 between steps, so results do not depend on the platform's
// wider intermediate precision.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/matx.hpp>
#include <opencv2/core/types.hpp>

#include "vision/geometry_types.h"

namespace zp {

// One lens record of the lens table.
struct LensModel {
    float fx = 0.0f;
    float fy = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
    float k1 = 0.0f;
    float k2 = 0.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    std::array<float, 2> offsetA{};   // screen offset for models built from more than 9 pairs
    std::array<float, 2> offsetB{};   // the same for models built from 9 or fewer pairs
    std::array<int32_t, 2> spare{};
};

// A lens record can be used only with a defined camera matrix.
inline bool IsUsableLens(const LensModel& lens) {
    return lens.fx != 0.0f && lens.fy != 0.0f && lens.cx != 0.0f && lens.cy != 0.0f;
}

// Translation first, then the rotation vector (axis times angle, radians). 24 bytes.
struct PoseVector {
    cv::Vec3f t;
    cv::Vec3f r;
};

bool IsZeroPose(const PoseVector& pose);

class CameraModel {
public:
    // Stores the lens and prepares K and its inverse; the pose is not touched.
    void SetLens(const LensModel& lens);
    // False for an all-zero pose (nothing changes) or a pose whose plane homography is
    // singular (the model is then unusable until the next successful call).
    bool SetPose(const PoseVector& pose);
    // Estimates the pose from the leading pairs of the set with the lens in use. With `start`
    // the fit begins at that pose instead of at its own first guess: a search that moves the
    // lens or the aspect a little at a time converges in a few steps from its last pose.
    bool BuildFromPoints(const PointSet& points, const PoseVector* start = nullptr);
    // Switches to the plane mapping: g takes an undistorted camera pixel (q, 1) to the plane
    // point (X, Y, 1) up to scale. The pose becomes all zero. False (nothing changes) when g
    // is singular or not finite.
    bool SetPlaneMapping(const cv::Matx33d& g);
    // Fits the plane mapping to the leading pairs of the set with the lens in use: the
    // homography from undistorted camera pixels to screen pixels that least-squares fits the
    // screen-space error (linear fit, then refined), with plane x then times aspectFactor.
    // The set's plane points are screen pixels (factor 1). Needs 4 pairs or more.
    bool BuildPlaneFromPoints(const PointSet& screenPairs, float aspectFactor);

    // True after SetPlaneMapping, false after SetPose.
    bool PlaneMapping() const { return planeMapping_ != 0; }
    const cv::Matx33f& G() const { return g_; }
    // The camera pixel with the lens distortion removed, as both mappings see it.
    cv::Point2f UndistortPixel(cv::Point2f camera) const;

    cv::Point2f CameraToPlane(cv::Point2f camera) const;
    cv::Point2f PlaneToCamera(cv::Point2f plane) const;

    // Lens distortion on normalised coordinates, with the coefficients in use.
    cv::Point2f Distort(cv::Point2f p) const;
    cv::Point2f Undistort(cv::Point2f distorted) const;

    const LensModel& Lens() const { return lens_; }
    const PoseVector& Pose() const { return pose_; }
    bool FullDistortion() const { return fullDistortion_ != 0; }
    cv::Point2f PrincipalPoint() const { return {cx_, cy_}; }
    float D() const { return d_; }
    const cv::Matx33f& K() const { return k_; }
    const cv::Matx33f& KInverse() const { return kInv_; }
    const cv::Matx33f& H() const { return h_; }
    const cv::Matx44f& M() const { return m_; }
    const cv::Matx44f& MInverse() const { return mInv_; }
    const cv::Matx33f& S() const { return s_; }

private:
    cv::Matx33f k_ = cv::Matx33f::zeros();
    cv::Matx33f kInv_ = cv::Matx33f::zeros();
    cv::Matx33f h_ = cv::Matx33f::zeros();
    float d_ = 0.0f;
    cv::Matx44f m_ = cv::Matx44f::zeros();
    cv::Matx44f mInv_ = cv::Matx44f::zeros();
    cv::Matx33f s_ = cv::Matx33f::zeros();
    cv::Matx33f g_ = cv::Matx33f::zeros();
    cv::Matx33f gInv_ = cv::Matx33f::zeros();
    int32_t planeMapping_ = 0;
    int32_t fullDistortion_ = 0;
    LensModel lens_{};
    PoseVector pose_{};
    float fx_ = 0.0f, fy_ = 0.0f, cx_ = 0.0f, cy_ = 0.0f;
    float k1_ = 0.0f, k2_ = 0.0f, p1_ = 0.0f, p2_ = 0.0f;
};

}  // namespace zp
