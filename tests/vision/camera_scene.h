// Known cameras looking at the screen plane, projected with OpenCV alone, so the tests
// never take their expected values from the code under test.
#pragma once

#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "vision/camera_model.h"

namespace zp::test {

struct Scene {
    LensModel lens;
    cv::Vec3d rvec;
    cv::Vec3d tvec;
};

inline cv::Matx33d CameraMatrix(const LensModel& lens) {
    return {lens.fx, 0.0, lens.cx, 0.0, lens.fy, lens.cy, 0.0, 0.0, 1.0};
}

inline cv::Vec4d Distortion(const LensModel& lens) { return {lens.k1, lens.k2, lens.p1, lens.p2}; }

// Camera pixels of plane points (x, y, 0) under the scene's true camera.
inline std::vector<cv::Point2f> Project(const Scene& scene, const std::vector<cv::Point2f>& plane) {
    std::vector<cv::Point3f> object;
    object.reserve(plane.size());
    for (const cv::Point2f& p : plane) {
        object.emplace_back(p.x, p.y, 0.0f);
    }
    std::vector<cv::Point2f> image;
    if (!object.empty()) {
        cv::projectPoints(object, scene.rvec, scene.tvec, CameraMatrix(scene.lens), Distortion(scene.lens), image);
    }
    return image;
}

// A pose that puts a camera at `eye` (plane coordinates, z < 0 is in front of the screen)
// looking at `target` on the plane, with the camera's x axis roughly along the plane's x.
inline Scene LookAt(const LensModel& lens, cv::Vec3d eye, cv::Vec3d target) {
    const cv::Vec3d forward = cv::normalize(target - eye);
    cv::Vec3d right = cv::normalize(cv::Vec3d(1, 0, 0) - forward * forward[0]);
    const cv::Vec3d down = forward.cross(right);
    right = down.cross(forward);
    const cv::Matx33d rot(right[0], right[1], right[2], down[0], down[1], down[2], forward[0], forward[1],
                          forward[2]);
    Scene scene;
    scene.lens = lens;
    cv::Rodrigues(rot, scene.rvec);
    scene.tvec = -(rot * eye);
    return scene;
}

inline LensModel MakeLens(float fx, float fy, float cx, float cy, float k1 = 0, float k2 = 0, float p1 = 0,
                          float p2 = 0) {
    LensModel lens;
    lens.fx = fx;
    lens.fy = fy;
    lens.cx = cx;
    lens.cy = cy;
    lens.k1 = k1;
    lens.k2 = k2;
    lens.p1 = p1;
    lens.p2 = p2;
    return lens;
}

inline PoseVector ToPose(const Scene& scene) {
    PoseVector pose;
    pose.t = cv::Vec3f(scene.tvec);
    pose.r = cv::Vec3f(scene.rvec);
    return pose;
}

}  // namespace zp::test
