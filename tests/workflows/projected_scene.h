// A desktop thrown by a projector onto a wall and watched by the sensor, computed with OpenCV
// alone: desktop pixel -> projector ray (cv::undistortPoints) -> wall point -> camera pixel
// (cv::projectPoints). The wall is the plane z = 0, in desktop pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/vision/camera_scene.h"

namespace zp::test {

struct Projector {
    cv::Size desktop;
    double throwRatio = 1.6;  // distance / picture width when square to the wall
    double tiltDegrees = 0;   // optical axis turned up (table) about the wall's x
    double yawDegrees = 0;    // and sideways about the wall's y
    bool principalAtBottom = true;  // a table projector: the axis through the bottom edge's centre
};

// Desktop pixels to wall points for one projector standing in front of the wall's origin.
class ProjectorThrow {
public:
    explicit ProjectorThrow(const Projector& p) {
        const double f = p.throwRatio * p.desktop.width;
        k_ = cv::Matx33d(f, 0, p.desktop.width / 2.0, 0, f, p.principalAtBottom ? p.desktop.height : p.desktop.height / 2.0,
                         0, 0, 1);
        const double t = p.tiltDegrees * CV_PI / 180.0;
        const double y = p.yawDegrees * CV_PI / 180.0;
        // Projector axes in wall coordinates: looking along +z (into the wall), y down; tilted
        // up means the axis turns towards -y.
        const cv::Matx33d tilt(1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t));
        const cv::Matx33d yaw(std::cos(y), 0, -std::sin(y), 0, 1, 0, std::sin(y), 0, std::cos(y));
        toWall_ = yaw * tilt;
        centre_ = cv::Vec3d(0, 0, -f);
    }

    std::vector<cv::Point2f> ToWall(const std::vector<cv::Point2f>& desktop) const {
        std::vector<cv::Point2f> rays;
        cv::undistortPoints(desktop, rays, k_, cv::noArray());
        std::vector<cv::Point2f> wall;
        for (const cv::Point2f& r : rays) {
            const cv::Vec3d d = toWall_ * cv::Vec3d(r.x, r.y, 1.0);
            const double lambda = -centre_[2] / d[2];
            wall.emplace_back(static_cast<float>(centre_[0] + lambda * d[0]), static_cast<float>(centre_[1] + lambda * d[1]));
        }
        return wall;
    }

private:
    cv::Matx33d k_;
    cv::Matx33d toWall_;
    cv::Vec3d centre_;
};

// A camera below and left of the picture's centre that sees the whole picture, about 80 % of
// the frame wide.
inline Scene CameraOnPicture(const LensModel& lens, const std::vector<cv::Point2f>& wallOutline) {
    cv::Rect2f box = cv::boundingRect(wallOutline);
    const cv::Vec3d centre(box.x + box.width / 2.0, box.y + box.height / 2.0, 0.0);
    double distance = lens.fx * std::max(box.width / 250.0, box.height / 190.0);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const cv::Vec3d eye(centre[0] - 0.12 * box.width, centre[1] + 0.28 * box.height, -distance);
        Scene scene = LookAt(lens, eye, centre);
        const std::vector<cv::Point2f> seen = Project(scene, wallOutline);
        const bool inside = std::all_of(seen.begin(), seen.end(), [](const cv::Point2f& p) {
            return p.x > 4 && p.x < 316 && p.y > 4 && p.y < 236;
        });
        if (inside) {
            return scene;
        }
        distance *= 1.1;
    }
    return LookAt(lens, cv::Vec3d(centre[0], centre[1], -distance), centre);
}

// Points over the whole desktop, edges included.
inline std::vector<cv::Point2f> DesktopGrid(cv::Size desktop, int columns = 32, int rows = 24) {
    std::vector<cv::Point2f> pts;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            pts.emplace_back(static_cast<float>(x * (desktop.width - 1)) / static_cast<float>(columns),
                             static_cast<float>(y * (desktop.height - 1)) / static_cast<float>(rows));
        }
    }
    return pts;
}

// The best a homography can do with the true lens (the floor): the corners undistorted by OpenCV
// with `lens`, cv::findHomography to their screen points, then the screen distances over the
// desktop points `screen` seen at `camera`.
struct FloorError {
    double mean = 0.0;
    double max = 0.0;
};

inline FloorError HomographyFloor(const LensModel& lens, const std::vector<cv::Point2f>& cornerCamera,
                                  const std::vector<cv::Point2f>& cornerScreen, const std::vector<cv::Point2f>& camera,
                                  const std::vector<cv::Point2f>& screen) {
    const cv::Matx33d k = CameraMatrix(lens);
    const cv::Vec4d d = Distortion(lens);
    const cv::TermCriteria exact(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12);
    std::vector<cv::Point2f> undistorted;
    cv::undistortPoints(cornerCamera, undistorted, k, d, cv::noArray(), k, exact);
    const cv::Mat h = cv::findHomography(undistorted, cornerScreen, 0);
    std::vector<cv::Point2f> seen;
    cv::undistortPoints(camera, seen, k, d, cv::noArray(), k, exact);
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(seen, mapped, h);
    FloorError e;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const double dist = cv::norm(mapped[i] - screen[i]);
        e.mean += dist;
        e.max = std::max(e.max, dist);
    }
    e.mean /= static_cast<double>(std::max<std::size_t>(screen.size(), 1));
    return e;
}

}  // namespace zp::test
