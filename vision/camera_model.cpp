/*
 * Maps camera pixels to plane points and back, through a lens model plus one of two mappings. The
 * first is a posed rectangle: SetPose builds M, H, S and D from a pose. The second is a plane
 * homography G, set by SetPlaneMapping. SetLens must come first, because the fits and
 * UndistortPixel read the coefficients it caches, and planeMapping_ then chooses which mapping
 * CameraToPlane and PlaneToCamera use. Both directions pass through normalised coordinates, where
 * Distort applies the lens and Undistort inverts it numerically.
 */
#include "vision/camera_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

namespace zp {
namespace {

// Cofactor expansion along the first row, kept in float32.
float Det3(const cv::Matx33f& a) {
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(2, 1) * a(1, 2)) -
           a(0, 1) * (a(1, 0) * a(2, 2) - a(2, 0) * a(1, 2)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(2, 0) * a(1, 1));
}

// k2, p1 and p2 all at or below this magnitude select the radial-only model, which uses k1 alone.
constexpr float kCoefficientEpsilon = 0.00001f;
constexpr float kNewtonTolerance = 0.0001f;
constexpr int kNewtonSteps = 20;
constexpr float kRadialTolerance = 0.0000001f;
constexpr int kRadialSteps = 11;
// Used in place of an exactly zero Jacobian determinant, so that the Newton step divides by a tiny
// nonzero value.
constexpr float kSmallestNormalFloat = 1.1754944e-38f;

}  // namespace

// This is a byte comparison, so a component of -0.0f or NaN counts as nonzero.
bool IsZeroPose(const PoseVector& pose) {
    static const PoseVector zero{};
    return std::memcmp(&pose, &zero, sizeof(PoseVector)) == 0;
}

void CameraModel::SetLens(const LensModel& lens) {
    lens_ = lens;
    // For example, k1 = -0.2 with k2 = 0.000001 and p1 = p2 = 0 gives the radial-only model.
    fullDistortion_ = (std::fabs(lens.k2) > kCoefficientEpsilon || std::fabs(lens.p1) > kCoefficientEpsilon ||
                       std::fabs(lens.p2) > kCoefficientEpsilon)
                          ? 1
                          : 0;
    k_ = cv::Matx33f(lens.fx, 0.0f, lens.cx, 0.0f, lens.fy, lens.cy, 0.0f, 0.0f, 1.0f);
    fx_ = lens.fx;
    fy_ = lens.fy;
    cx_ = lens.cx;
    cy_ = lens.cy;
    k1_ = lens.k1;
    k2_ = lens.k2;
    p1_ = lens.p1;
    p2_ = lens.p2;
    // A singular K (an unusable record) leaves the inverse at zero rather than undefined.
    kInv_ = k_.inv(cv::DECOMP_LU);
}

bool CameraModel::SetPose(const PoseVector& pose) {
    if (IsZeroPose(pose)) {
        return false;
    }
    pose_ = pose;
    // This is cleared before the singularity test, so even a failed call leaves the posed mapping
    // selected.
    planeMapping_ = 0;
    cv::Matx33f rot;
    cv::Rodrigues(cv::Mat(pose.r), rot);
    const cv::Vec3f& t = pose.t;
    m_ = cv::Matx44f(rot(0, 0), rot(0, 1), rot(0, 2), t[0],
                     rot(1, 0), rot(1, 1), rot(1, 2), t[1],
                     rot(2, 0), rot(2, 1), rot(2, 2), t[2],
                     0.0f, 0.0f, 0.0f, 1.0f);
    mInv_ = m_.inv(cv::DECOMP_LU);
    // With Z = 0 the third rotation column drops out, so H = [r1 r2 t] takes (X, Y, 1) to camera
    // coordinates.
    h_ = cv::Matx33f(rot(0, 0), rot(0, 1), t[0],
                     rot(1, 0), rot(1, 1), t[1],
                     rot(2, 0), rot(2, 1), t[2]);
    // D is det(H), which CameraToPlane reuses as the numerator of Cramer's rule.
    d_ = Det3(h_);
    if (d_ == 0.0f) {
        return false;
    }
    // CameraToPlane overwrites the third column of S, so only r1 and r2 in S matter there.
    s_ = h_;
    s_(2, 2) = 1.0f;
    return true;
}

bool CameraModel::BuildFromPoints(const PointSet& points, const PoseVector* start) {
    const int n = std::clamp(points.count, 0, kMaxBoardPoints);
    // The Mats wrap the set's arrays without copying, and the const_cast is needed only because
    // the Mat constructor takes a non-const pointer.
    cv::Mat objectPoints(n, 1, CV_32FC3, const_cast<cv::Point3f*>(points.plane.data()));
    cv::Mat imagePoints(n, 1, CV_32FC2, const_cast<cv::Point2f*>(points.camera.data()));
    const cv::Matx33f cameraMatrix(fx_, 0.0f, cx_, 0.0f, fy_, cy_, 0.0f, 0.0f, 1.0f);
    const cv::Vec4f distortion(k1_, k2_, p1_, p2_);
    cv::Vec3d rvec(0.0, 0.0, 0.0);
    cv::Vec3d tvec(0.0, 0.0, 0.0);
    // A zero start pose counts as no start, and fromStart is passed to solvePnP as its
    // extrinsic-guess flag.
    const bool fromStart = start != nullptr && !IsZeroPose(*start);
    if (fromStart) {
        rvec = cv::Vec3d(start->r[0], start->r[1], start->r[2]);
        tvec = cv::Vec3d(start->t[0], start->t[1], start->t[2]);
    }
    try {
        if (!cv::solvePnP(objectPoints, imagePoints, cameraMatrix, distortion, rvec, tvec, fromStart,
                          cv::SOLVEPNP_ITERATIVE)) {
            return false;
        }
    } catch (const cv::Exception&) {
        // Too few or degenerate pairs: there is no pose to try.
        return false;
    }
    PoseVector pose;
    pose.t = cv::Vec3f(static_cast<float>(tvec[0]), static_cast<float>(tvec[1]), static_cast<float>(tvec[2]));
    pose.r = cv::Vec3f(static_cast<float>(rvec[0]), static_cast<float>(rvec[1]), static_cast<float>(rvec[2]));
    if (SetPose(pose)) {
        return true;
    }
    // A camera centre exactly in the plane makes H singular; one nudge along the axis.
    pose.t[2] = pose.t[2] + 0.00001f;
    return SetPose(pose);
}

bool CameraModel::SetPlaneMapping(const cv::Matx33d& g) {
    for (int k = 0; k < 9; ++k) {
        if (!std::isfinite(g.val[k])) {
            return false;
        }
    }
    // Scaled so that the largest element is 1: float32 then keeps every digit it can.
    double largest = 0.0;
    for (int k = 0; k < 9; ++k) {
        largest = std::max(largest, std::fabs(g.val[k]));
    }
    if (largest == 0.0) {
        return false;
    }
    // A homography is defined only up to scale, so this does not change the mapping. For example,
    // a largest element of 250 divides every element by 250.
    const cv::Matx33d scaled = g * (1.0 / largest);
    if (std::fabs(cv::determinant(scaled)) < 1e-300) {
        return false;
    }
    g_ = cv::Matx33f(scaled);
    // The inverse is taken in double and only then narrowed to float.
    gInv_ = cv::Matx33f(scaled.inv(cv::DECOMP_LU));
    planeMapping_ = 1;
    // Pose() reads as all zero while the plane mapping is in use.
    pose_ = PoseVector{};
    return true;
}

bool CameraModel::BuildPlaneFromPoints(const PointSet& screenPairs, float aspectFactor) {
    const int n = std::clamp(screenPairs.count, 0, kMaxBoardPoints);
    if (n < 4) {
        return false;
    }
    std::vector<cv::Point2f> undistorted;
    std::vector<cv::Point2f> screen;
    undistorted.reserve(static_cast<std::size_t>(n));
    screen.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // The fit sees the same undistorted pixels that CameraToPlane later feeds to G.
        undistorted.push_back(UndistortPixel(screenPairs.camera[slot]));
        screen.emplace_back(screenPairs.plane[slot].x, screenPairs.plane[slot].y);
    }
    cv::Mat h;
    try {
        // Method 0: every pair counts; OpenCV's normalised linear fit is refined by
        // Levenberg-Marquardt on the distance in the screen.
        h = cv::findHomography(undistorted, screen, 0);
    } catch (const cv::Exception&) {
        return false;
    }
    if (h.empty()) {
        return false;
    }
    const float factor = aspectFactor == 0.0f ? 1.0f : aspectFactor;
    cv::Matx33d g(h);
    // Scaling the first row multiplies plane x by the factor. For example, factor 0.75 takes
    // screen x 800 to plane x 600.
    for (int c = 0; c < 3; ++c) {
        g(0, c) *= static_cast<double>(factor);
    }
    return SetPlaneMapping(g);
}

// Normalises by K, undistorts, and maps back to pixels, so the lens effect is removed while K
// stays in place.
cv::Point2f CameraModel::UndistortPixel(cv::Point2f camera) const {
    const cv::Point2f n((camera.x - cx_) / fx_, (camera.y - cy_) / fy_);
    const cv::Point2f m = Undistort(n);
    return {fx_ * m.x + cx_, fy_ * m.y + cy_};
}

cv::Point2f CameraModel::CameraToPlane(cv::Point2f camera) const {
    const cv::Point2f q = UndistortPixel(camera);
    const float qx = q.x;
    const float qy = q.y;
    if (planeMapping_ != 0) {
        const float w = g_(2, 0) * qx + g_(2, 1) * qy + g_(2, 2);
        return {(g_(0, 0) * qx + g_(0, 1) * qy + g_(0, 2)) / w, (g_(1, 0) * qx + g_(1, 1) * qy + g_(1, 2)) / w};
    }
    // (a, b, 1) is the direction of the back-projected ray, given by K⁻¹ q.
    const float a = kInv_(0, 0) * qx + kInv_(0, 1) * qy + kInv_(0, 2);
    const float b = kInv_(1, 0) * qx + kInv_(1, 1) * qy + kInv_(1, 2);
    cv::Matx33f solve = s_;
    solve(0, 2) = a;
    solve(1, 2) = b;
    solve(2, 2) = 1.0f;
    const float det = Det3(solve);
    // A zero determinant means the ray is parallel to the plane, and the normalised (a, b) is
    // returned unchanged.
    if (det == 0.0f) {
        return {a, b};
    }
    // Cramer's rule on X r1 + Y r2 − λ(a, b, 1) = −t gives λ = det(H) / det([r1 r2 (a, b, 1)]), so
    // λ(a, b, 1) is the camera point.
    const float lambda = d_ / det;
    const float px = lambda * a;
    const float py = lambda * b;
    const float pz = lambda;
    // Only the first two rows of M⁻¹ are needed, because the plane point has z = 0.
    return {mInv_(0, 0) * px + mInv_(0, 1) * py + mInv_(0, 2) * pz + mInv_(0, 3),
            mInv_(1, 0) * px + mInv_(1, 1) * py + mInv_(1, 2) * pz + mInv_(1, 3)};
}

cv::Point2f CameraModel::PlaneToCamera(cv::Point2f plane) const {
    if (planeMapping_ != 0) {
        const float w = gInv_(2, 0) * plane.x + gInv_(2, 1) * plane.y + gInv_(2, 2);
        const float qx = (gInv_(0, 0) * plane.x + gInv_(0, 1) * plane.y + gInv_(0, 2)) / w;
        const float qy = (gInv_(1, 0) * plane.x + gInv_(1, 1) * plane.y + gInv_(1, 2)) / w;
        const cv::Point2f m = Distort({(qx - cx_) / fx_, (qy - cy_) / fy_});
        return {fx_ * m.x + cx_, fy_ * m.y + cy_};
    }
    // With z = 0 the third column of M is skipped, and the third row gives the depth w that
    // divides both coordinates.
    const float w = m_(2, 0) * plane.x + m_(2, 1) * plane.y + m_(2, 3);
    const cv::Point2f n((m_(0, 0) * plane.x + m_(0, 1) * plane.y + m_(0, 3)) / w,
                        (m_(1, 0) * plane.x + m_(1, 1) * plane.y + m_(1, 3)) / w);
    const cv::Point2f m = Distort(n);
    return {fx_ * m.x + cx_, fy_ * m.y + cy_};
}

// For example, with k1 = -0.2 in radial-only mode, (0.5, 0) has r2 = 0.25, giving a radial factor
// of 0.95 and the result (0.475, 0).
cv::Point2f CameraModel::Distort(cv::Point2f p) const {
    const float x = p.x;
    const float y = p.y;
    const float r2 = x * x + y * y;
    if (fullDistortion_ == 0) {
        const float radial = 1.0f + k1_ * r2;
        return {x * radial, y * radial};
    }
    if (k1_ == 0.0f && k2_ == 0.0f && p1_ == 0.0f && p2_ == 0.0f) {
        return p;
    }
    const float radial = 1.0f + k1_ * r2 + k2_ * r2 * r2;
    // This is the Brown–Conrady model, with radial terms k1 and k2 and tangential terms p1 and p2.
    return {x * radial + 2.0f * p1_ * x * y + p2_ * (r2 + 2.0f * x * x),
            y * radial + p1_ * (r2 + 2.0f * y * y) + 2.0f * p2_ * x * y};
}

cv::Point2f CameraModel::Undistort(cv::Point2f distorted) const {
    const float xd = distorted.x;
    const float yd = distorted.y;
    if (fullDistortion_ != 0) {
        if (k1_ == 0.0f && k2_ == 0.0f && p1_ == 0.0f && p2_ == 0.0f) {
            return distorted;
        }
        float x = xd;
        float y = yd;
        // Newton's method on F = Distort(x, y) − (xd, yd) starts from the distorted point and runs
        // at most 20 steps. It stops when both residuals are below 0.0001 in normalised units.
        for (int step = 0; step < kNewtonSteps; ++step) {
            const cv::Point2f d = Distort({x, y});
            const float fxv = d.x - xd;
            const float fyv = d.y - yd;
            if (std::fabs(fxv) < kNewtonTolerance && std::fabs(fyv) < kNewtonTolerance) {
                return {x, y};
            }
            const float x2 = x * x;
            const float y2 = y * y;
            const float r2 = x2 + y2;
            // These are the partial derivatives of Distort. The off-diagonal terms ∂Fx/∂y and
            // ∂Fy/∂x both equal jxy, which is why a symmetric inverse is enough.
            const float jxx = 1.0f + k1_ * (3.0f * x2 + y2) + k2_ * (5.0f * x2 * x2 + 6.0f * x2 * y2 + y2 * y2) +
                              2.0f * p1_ * y + 6.0f * p2_ * x;
            const float jyy = 1.0f + k1_ * (x2 + 3.0f * y2) + k2_ * (x2 * x2 + 6.0f * x2 * y2 + 5.0f * y2 * y2) +
                              6.0f * p1_ * y + 2.0f * p2_ * x;
            const float jxy = 2.0f * x * y * (k1_ + 2.0f * k2_ * r2) + 2.0f * p1_ * x + 2.0f * p2_ * y;
            float det = jxx * jyy - jxy * jxy;
            if (det == 0.0f) {
                det = kSmallestNormalFloat;
            }
            // Inverse of the symmetric 2 x 2 Jacobian applied to F.
            x = x - (jyy * fxv - jxy * fyv) / det;
            y = y - (jxx * fyv - jxy * fxv) / det;
        }
        // No convergence: the lens is ignored here rather than jumping to a wrong point.
        return distorted;
    }
    if (k1_ == 0.0f || xd == 0.0f || yd == 0.0f) {
        return distorted;
    }
    // The radial model keeps x / y, so only y is solved.
    const float g = 1.0f / yd;
    const float ratio = xd / yd;
    const float e = k1_ * (1.0f + ratio * ratio) * g;
    float y = yd;
    for (int step = 0; step < kRadialSteps; ++step) {
        const float f = y * (g + e * y * y) - 1.0f;
        y = y - f / (g + 3.0f * e * y * y);
        // The tolerance is tested after the update, so one last step is taken even when f is
        // already small.
        if (std::fabs(f) <= kRadialTolerance) {
            break;
        }
    }
    // x is recovered as ratio times y, because the radial model keeps the ratio of the two
    // coordinates.
    return {xd * g * y, y};
}

}  // namespace zp
