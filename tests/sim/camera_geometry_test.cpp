// The virtual camera's geometry against OpenCV's own projection.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

#include "sim/virtual_camera.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// The parameter names a shipped scenario to load.
class ShippedGeometryTest : public ::testing::TestWithParam<std::string> {};

// The remap tables look up, for each camera sample, the screen point that projects there.
TEST_P(ShippedGeometryTest, MapsAgreeWithTheForwardProjection) {
    Scenario s = test::LoadShipped(GetParam());
    CameraGeometry g = MakeGeometry(s, {320, 240}, {s.desktop.width, s.desktop.height});
    ScreenMaps maps = BuildScreenMaps(g, 1);
    // The maps must see a fair part of the screen, with coverage above 0.2, before their accuracy
    // means anything.
    EXPECT_GT(maps.coverage, 0.2);
    double worst = 0.0;
    int checked = 0;
    // Every seventh sample in each direction: 35 rows times 46 columns, 1610 samples, of which
    // more than 200 must land on the screen.
    for (int v = 0; v < 240; v += 7) {
        for (int u = 0; u < 320; u += 7) {
            float mx = maps.mapX.at<float>(v, u);
            // A map value below -1000 marks a camera sample that sees no screen point; such
            // samples are skipped.
            if (mx < -1000.0f) continue;
            // The map holds the screen position half a pixel lower than the point
            // ProjectScreenPoints takes, so 0.5 is added back on each axis.
            cv::Point2d screen(mx + 0.5, maps.mapY.at<float>(v, u) + 0.5);
            cv::Point2d back = ProjectScreenPoints(g, {screen})[0];
            worst = std::max(worst, cv::norm(back - cv::Point2d(u, v)));
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
    EXPECT_LT(worst, 0.01) << "float maps hold screen positions to a few thousandths";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedGeometryTest, ::testing::ValuesIn(test::ShippedScenarios()));

TEST(VirtualCamera, LookAtPutsTheTargetOnTheOpticalAxis) {
    for (double roll : {0.0, 17.0, -90.0}) {
        cv::Vec3d centre(700, 560, -1100);
        PoseSpec pose = PoseLookingAt(centre, {400, 300, 0}, roll);
        cv::Matx33d r;
        cv::Rodrigues(pose.rvec, r);
        // The camera centre in world coordinates is -Rᵀ t; it must match the eye that was asked
        // for.
        cv::Vec3d recovered = -(r.t() * pose.tvec);
        EXPECT_LT(cv::norm(recovered - centre), 1e-9);
        std::vector<cv::Point3d> target{{400, 300, 0}};
        std::vector<cv::Point2d> image;
        // The principal point is (160, 120), so a target on the optical axis must project exactly
        // there for every roll.
        cv::Matx33d k(300, 0, 160, 0, 300, 120, 0, 0, 1);
        cv::projectPoints(target, pose.rvec, pose.tvec, k, cv::noArray(), image);
        EXPECT_NEAR(image[0].x, 160, 1e-9);
        EXPECT_NEAR(image[0].y, 120, 1e-9);
    }
    // Without roll, the screen's downward direction runs down the picture.
    PoseSpec pose = PoseLookingAt({512, 384, -1000}, {512, 384, 0}, 0.0);
    // At distance 1000 with a focal length of 300, 100 screen pixels span 30 image pixels, so
    // (512, 484) lands at (160, 150) and (612, 384) lands at (190, 120).
    std::vector<cv::Point3d> pts{{512, 384, 0}, {512, 484, 0}, {612, 384, 0}};
    std::vector<cv::Point2d> image;
    cv::projectPoints(pts, pose.rvec, pose.tvec, cv::Matx33d(300, 0, 160, 0, 300, 120, 0, 0, 1),
                      cv::noArray(), image);
    EXPECT_NEAR(image[1].x, 160, 1e-9);
    EXPECT_NEAR(image[1].y, 150, 1e-9);
    EXPECT_NEAR(image[2].x, 190, 1e-9);
}

TEST(VirtualCamera, DisplayAspectStretchesThePlane) {
    Scenario s = test::LoadShipped("stretched_16x9");
    CameraGeometry g = MakeGeometry(s, {320, 240}, {1024, 768});
    // The factor of 4/3 for this scenario stretches screen x onto the plane; y is left as it is.
    ASSERT_NEAR(g.aspectFactor, 4.0 / 3.0, 1e-12);
    // Screen point (300, 200) sits at (400, 200) on the stretched plane, so OpenCV projecting that
    // plane point must give what ProjectScreenPoints gives for the screen point.
    std::vector<cv::Point3d> plane{{4.0 / 3.0 * 300, 200, 0}};
    std::vector<cv::Point2d> expected;
    cv::projectPoints(plane, g.rvec, g.tvec, g.cameraMatrix, g.distortion, expected);
    cv::Point2d got = ProjectScreenPoints(g, {{300, 200}})[0];
    EXPECT_LT(cv::norm(got - expected[0]), 1e-9);
}

TEST(VirtualCamera, LargerFramesSeeTheSameSceneScaled) {
    Scenario s = test::LoadShipped("default");
    CameraGeometry small = MakeGeometry(s, {320, 240}, {1024, 768});
    CameraGeometry large = MakeGeometry(s, {640, 480}, {1024, 768});
    cv::Point2d a = ProjectScreenPoints(small, {{300, 200}})[0];
    cv::Point2d b = ProjectScreenPoints(large, {{300, 200}})[0];
    // Pixel centres at integers: the picture's edge, -0.5, stays where it is.
    EXPECT_NEAR(b.x, 2 * (a.x + 0.5) - 0.5, 1e-9);
    // With a=(a.x, a.y) at 320 x 240, doubling the frame doubles each point's distance from the
    // edge at -0.5, for example x = 10 becomes 2 × 10.5 − 0.5 = 20.5.
    EXPECT_NEAR(b.y, 2 * (a.y + 0.5) - 0.5, 1e-9);
}

// CameraToScreen must carry each projected point back to its screen point within 1e-4, for the
// unknown_lens scenario at points near a corner, far off-centre and in the middle.
TEST(VirtualCamera, CameraToScreenInvertsTheProjection) {
    Scenario s = test::LoadShipped("unknown_lens");
    CameraGeometry g = MakeGeometry(s, {320, 240}, {1024, 768});
    for (cv::Point2d p : {cv::Point2d(100, 100), cv::Point2d(900, 650), cv::Point2d(512, 384)}) {
        cv::Point2d camera = ProjectScreenPoints(g, {p})[0];
        cv::Point2d back;
        ASSERT_TRUE(CameraToScreen(g, camera, back));
        EXPECT_LT(cv::norm(back - p), 1e-4);
    }
}

}  // namespace
}  // namespace zp::sim
