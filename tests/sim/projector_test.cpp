// The simulated projector against OpenCV's own projection: a desktop pixel lies on the wall
// where the projector's ray through it meets the wall, and the camera sees it there.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

#include "sim/projector.h"
#include "sim/virtual_camera.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// The wall point of a desktop pixel computed here, independently: the projector is a camera
// whose picture is the desktop (principal point given, focal length throw ratio x width).
cv::Point2d WallOf(const ProjectorSpec& p, cv::Size desktop, cv::Point2d pixel) {
    const double f = p.throwRatio * desktop.width;
    const cv::Point2d pp = p.principal.value_or(cv::Point2d(desktop.width / 2.0, desktop.height));
    const cv::Matx33d k(f, 0, pp.x, 0, f, pp.y, 0, 0, 1);
    std::vector<cv::Point2d> ray;
    cv::undistortPoints(std::vector<cv::Point2d>{pixel}, ray, k, cv::Vec4d(p.k1, 0, 0, 0), cv::noArray(), cv::noArray(),
                        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-14));
    const PoseSpec pose = PoseLookingAt(p.position, cv::Vec3d(p.lookAt.x, p.lookAt.y, 0.0), p.roll);
    cv::Matx33d r;
    cv::Rodrigues(pose.rvec, r);
    const cv::Vec3d d = r.t() * cv::Vec3d(ray[0].x, ray[0].y, 1.0);
    const double lambda = -p.position[2] / d[2];
    return {p.position[0] + lambda * d[0], p.position[1] + lambda * d[1]};
}

TEST(Projector, TableThrowFollowsTheProjectorRayAndTheCameraSeesIt) {
    Scenario s = test::LoadShipped("projector_table");
    ASSERT_TRUE(s.projector);
    const cv::Size desktop(s.desktop.width, s.desktop.height);
    const CameraGeometry g = MakeGeometry(s, {320, 240}, desktop);
    const std::vector<cv::Point2d> screen{{0, 0}, {1024, 0}, {1024, 768}, {0, 768}, {300, 200}, {800, 650}};
    std::vector<cv::Point3d> wall;
    for (const cv::Point2d& p : screen) {
        const cv::Point2d w = WallOf(*s.projector, desktop, p);
        wall.emplace_back(w.x, w.y, 0.0);
    }
    std::vector<cv::Point2d> expected;
    cv::projectPoints(wall, g.rvec, g.tvec, g.cameraMatrix, g.distortion, expected);
    const std::vector<cv::Point2d> seen = ProjectScreenPoints(g, screen);
    for (std::size_t k = 0; k < screen.size(); ++k) {
        EXPECT_NEAR(seen[k].x, expected[k].x, 1e-6) << k;
        EXPECT_NEAR(seen[k].y, expected[k].y, 1e-6) << k;
        cv::Point2d back;
        ASSERT_TRUE(CameraToScreen(g, seen[k], back)) << k;
        EXPECT_NEAR(back.x, screen[k].x, 1e-3) << k;
        EXPECT_NEAR(back.y, screen[k].y, 1e-3) << k;
    }
    // Tilted up without correction: the top edge is wider than the bottom one, by 5 to 15 %.
    const double top = cv::norm(cv::Point2d(wall[1].x - wall[0].x, wall[1].y - wall[0].y));
    const double bottom = cv::norm(cv::Point2d(wall[2].x - wall[3].x, wall[2].y - wall[3].y));
    EXPECT_GT(top / bottom, 1.05);
    EXPECT_LT(top / bottom, 1.15);
}

TEST(Projector, UpsideDownMountKeepsTheDesktopUpright) {
    Scenario s = test::LoadShipped("projector_ceiling");
    ASSERT_TRUE(s.projector);
    const ProjectorThrow t(*s.projector, {1024, 768});
    cv::Point2d tl, tr, bl;
    ASSERT_TRUE(t.ToWall({0, 0}, tl));
    ASSERT_TRUE(t.ToWall({1024, 0}, tr));
    ASSERT_TRUE(t.ToWall({0, 768}, bl));
    EXPECT_LT(tl.x, tr.x);
    EXPECT_LT(tl.y, bl.y);
    // Turned by half a turn, desktop pixel p is the panel pixel (W, H) - p, the axis included.
    ProjectorSpec panel = *s.projector;
    panel.principal = cv::Point2d(1024, 768) - *s.projector->principal;
    const cv::Point2d expected = WallOf(panel, {1024, 768}, {1024 - 200.0, 768 - 100.0});
    cv::Point2d got;
    ASSERT_TRUE(t.ToWall({200, 100}, got));
    EXPECT_NEAR(got.x, expected.x, 1e-6);
    EXPECT_NEAR(got.y, expected.y, 1e-6);
}

TEST(Projector, KeystoneCorrectionGivesTheLargestUprightPictureInsideTheThrow) {
    Scenario s = test::LoadShipped("projector_corrected");
    ASSERT_TRUE(s.projector && s.projector->keystoneCorrected);
    const cv::Size desktop(1024, 768);
    const ProjectorThrow t(*s.projector, desktop);
    cv::Point2d tl, tr, br, bl;
    ASSERT_TRUE(t.ToWall({0, 0}, tl));
    ASSERT_TRUE(t.ToWall({1024, 0}, tr));
    ASSERT_TRUE(t.ToWall({1024, 768}, br));
    ASSERT_TRUE(t.ToWall({0, 768}, bl));
    EXPECT_NEAR(tl.y, tr.y, 1e-9);
    EXPECT_NEAR(tl.x, bl.x, 1e-9);
    EXPECT_NEAR((tr.x - tl.x) / (bl.y - tl.y), 1024.0 / 768.0, 1e-9);
    // Each picture corner is lit by a panel pixel (OpenCV's projection into the projector).
    const double f = s.projector->throwRatio * desktop.width;
    const cv::Point2d pp = s.projector->principal.value_or(cv::Point2d(512, 768));
    const PoseSpec pose = PoseLookingAt(s.projector->position,
                                        cv::Vec3d(s.projector->lookAt.x, s.projector->lookAt.y, 0.0), s.projector->roll);
    std::vector<cv::Point3d> corners{{tl.x, tl.y, 0}, {tr.x, tr.y, 0}, {br.x, br.y, 0}, {bl.x, bl.y, 0}};
    std::vector<cv::Point2d> panel;
    cv::projectPoints(corners, pose.rvec, pose.tvec, cv::Matx33d(f, 0, pp.x, 0, f, pp.y, 0, 0, 1), cv::noArray(),
                      panel);
    double slack = 1e9;
    for (const cv::Point2d& p : panel) {
        EXPECT_GE(p.x, -0.5);
        EXPECT_LE(p.x, 1024.5);
        EXPECT_GE(p.y, -0.5);
        EXPECT_LE(p.y, 768.5);
        slack = std::min({slack, p.x, 1024 - p.x, p.y, 768 - p.y});
    }
    // Largest: some corner touches the edge of the panel.
    EXPECT_LT(slack, 8.0);
    // Outside the picture no desktop pixel lands.
    cv::Point2d none;
    EXPECT_FALSE(t.ToDesktop({tl.x - 5.0, tl.y - 5.0}, none) && none.x >= 0 && none.y >= 0);
}

TEST(Projector, ReaderChecksTheFields) {
    const std::string base = R"({"desktop": {"width": 1024, "height": 768},
      "camera": {"lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120},
                 "pose": {"position": [740, 470, -1500], "look_at": [512, 225]}},
      "projector": )";
    struct Case {
        const char* projector;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {R"({"position": [512, 1000, -1536], "look_at": [512, 674], "throw_ratio": 1.5})", ""},
        {R"({"position": [512, 1000, 1536], "look_at": [512, 674]})", "projector.position"},
        {R"({"look_at": [512, 674]})", "projector.position: missing field"},
        {R"({"position": [512, 1000, -1536], "look_at": [512, 674], "throw_ratio": 40})", "projector.throw_ratio"},
        {R"({"position": [512, 1000, -1536], "look_at": [512, 674], "keystone": true})", "projector.keystone: unknown field"},
        {R"({"position": [512, 1000, -1536], "look_at": [512, 674], "principal": [9000, 0]})", "projector.principal"},
    };
    for (const Case& c : cases) {
        const ScenarioResult r = ParseScenarioText(base + c.projector + "}");
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(r.ok) << r.error;
        } else {
            EXPECT_FALSE(r.ok) << c.projector;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

}  // namespace
}  // namespace zp::sim
