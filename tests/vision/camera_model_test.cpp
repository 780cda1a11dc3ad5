/*
 * Tests CameraModel against the test scene's projection. One parametrised suite runs over four
 * lenses, checking the pose-based and the homography-based mappings between camera pixels and the
 * screen plane in both directions. Other tests cover the principal-point ray, the rule that
 * chooses full distortion, exact results on the radial model's centre lines, Distort/Undistort
 * inversion and its give-up case, and the inputs that SetPose, SetPlaneMapping, BuildFromPoints
 * and BuildPlaneFromPoints refuse. ModelFor sets the lens and then the pose, and each mapping test
 * compares against Project for the same Scene.
 */
#include "vision/camera_model.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vision/camera_scene.h"

namespace zp {
namespace {

using test::LookAt;
using test::MakeLens;
using test::Project;
using test::Scene;

// A camera 1500 plane units in front of a 1024 x 768 screen, off to the left and below.
Scene ObliqueScene(const LensModel& lens) {
    // The camera looks at the middle of a 1024 x 768 screen from (200, 900), 1500 units away on
    // the negative z side.
    return LookAt(lens, cv::Vec3d(200, 900, -1500), cv::Vec3d(512, 384, 0));
}

std::vector<cv::Point2f> ScreenSamples() {
    std::vector<cv::Point2f> pts;
    // Thirteen columns (-40 to 1064, step 92) and eleven rows (-40 to 800, step 84) give 143
    // samples. They reach 40 units past every edge of the screen.
    for (int y = -40; y <= 800; y += 84) {
        for (int x = -40; x <= 1064; x += 92) {
            pts.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
    }
    return pts;
}

CameraModel ModelFor(const Scene& scene) {
    CameraModel model;
    model.SetLens(scene.lens);
    // A pose the model refuses fails the calling test here, before any mapping is checked.
    EXPECT_TRUE(model.SetPose(test::ToPose(scene)));
    return model;
}

struct LensCase {
    const char* name;
    LensModel lens;
    bool fullDistortion;
    // Newton's method stops at 1e-4 in normalised units, a few hundredths of a pixel.
    double cameraTolerance;
    // The plane tolerance is larger because one camera pixel covers several plane units at this
    // distance.
    double planeTolerance;
};

class CameraModelLens : public ::testing::TestWithParam<LensCase> {};

TEST_P(CameraModelLens, MapsLikeOpenCvInBothDirections) {
    const Scene scene = ObliqueScene(GetParam().lens);
    const CameraModel model = ModelFor(scene);
    EXPECT_EQ(model.FullDistortion(), GetParam().fullDistortion);
    const std::vector<cv::Point2f> plane = ScreenSamples();
    const std::vector<cv::Point2f> camera = Project(scene, plane);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const cv::Point2f toCamera = model.PlaneToCamera(plane[i]);
        // Forward mapping must match OpenCV's projection within 0.01 px for every lens.
        EXPECT_NEAR(toCamera.x, camera[i].x, 0.01) << i;
        EXPECT_NEAR(toCamera.y, camera[i].y, 0.01) << i;
        const cv::Point2f toPlane = model.CameraToPlane(camera[i]);
        EXPECT_NEAR(toPlane.x, plane[i].x, GetParam().planeTolerance) << i;
        EXPECT_NEAR(toPlane.y, plane[i].y, GetParam().planeTolerance) << i;
        // Camera to plane and back again must land within the lens's camera tolerance, which is
        // looser when the full distortion model is inverted.
        const cv::Point2f roundTrip = model.PlaneToCamera(model.CameraToPlane(camera[i]));
        EXPECT_NEAR(roundTrip.x, camera[i].x, GetParam().cameraTolerance) << i;
        EXPECT_NEAR(roundTrip.y, camera[i].y, GetParam().cameraTolerance) << i;
    }
}

// The plane mapping of the same scene: the homography from undistorted camera pixels to the
// plane, K [r1 r2 t] inverted, with OpenCV's projection as the reference in both directions.
TEST_P(CameraModelLens, PlaneMappingMapsLikeOpenCvInBothDirections) {
    const Scene scene = ObliqueScene(GetParam().lens);
    cv::Matx33d rot;
    cv::Rodrigues(scene.rvec, rot);
    // K [r1 r2 t] takes plane (x, y, 1) to pixels. Its inverse is the mapping handed to
    // SetPlaneMapping.
    const cv::Matx33d planeToPixel = test::CameraMatrix(scene.lens) * cv::Matx33d(rot(0, 0), rot(0, 1), scene.tvec[0],
                                                                                  rot(1, 0), rot(1, 1), scene.tvec[1],
                                                                                  rot(2, 0), rot(2, 1), scene.tvec[2]);
    CameraModel model;
    model.SetLens(scene.lens);
    ASSERT_TRUE(model.SetPlaneMapping(planeToPixel.inv()));
    EXPECT_TRUE(model.PlaneMapping());
    // Setting a plane mapping leaves the pose at zero.
    EXPECT_TRUE(IsZeroPose(model.Pose()));
    const std::vector<cv::Point2f> plane = ScreenSamples();
    const std::vector<cv::Point2f> camera = Project(scene, plane);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const cv::Point2f toCamera = model.PlaneToCamera(plane[i]);
        EXPECT_NEAR(toCamera.x, camera[i].x, 0.01) << i;
        EXPECT_NEAR(toCamera.y, camera[i].y, 0.01) << i;
        const cv::Point2f toPlane = model.CameraToPlane(camera[i]);
        EXPECT_NEAR(toPlane.x, plane[i].x, GetParam().planeTolerance) << i;
        EXPECT_NEAR(toPlane.y, plane[i].y, GetParam().planeTolerance) << i;
    }
    // Fitted from the exact pairs, the plane mapping finds the same homography.
    PointSet pairs;
    // Takes 35 pairs from every third sample (indices 0 to 102), with count ending at 35.
    for (std::size_t i = 0; i < 35 && i < plane.size(); ++i) {
        pairs.camera[i] = camera[i * 3];
        pairs.plane[i] = cv::Point3f(plane[i * 3].x, plane[i * 3].y, 0.0f);
        pairs.count = static_cast<int32_t>(i + 1);
    }
    CameraModel fitted;
    fitted.SetLens(scene.lens);
    ASSERT_TRUE(fitted.BuildPlaneFromPoints(pairs, 1.0f));
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const cv::Point2f toPlane = fitted.CameraToPlane(camera[i]);
        EXPECT_NEAR(toPlane.x, plane[i].x, GetParam().planeTolerance) << i;
        EXPECT_NEAR(toPlane.y, plane[i].y, GetParam().planeTolerance) << i;
    }
    // A pose clears the plane mapping again.
    ASSERT_TRUE(fitted.SetPose(test::ToPose(scene)));
    EXPECT_FALSE(fitted.PlaneMapping());
}

TEST(CameraModel, PlaneMappingRefusesSingularAndTooFewPairs) {
    CameraModel model;
    model.SetLens(MakeLens(300, 300, 160, 120));
    // A zero matrix, one whose second row is twice its first, and one holding NaN are all
    // rejected, and no mapping is left behind.
    EXPECT_FALSE(model.SetPlaneMapping(cv::Matx33d::zeros()));
    EXPECT_FALSE(model.SetPlaneMapping(cv::Matx33d(1, 2, 3, 2, 4, 6, 0, 0, 1)));
    EXPECT_FALSE(model.SetPlaneMapping(cv::Matx33d(NAN, 0, 0, 0, 1, 0, 0, 0, 1)));
    EXPECT_FALSE(model.PlaneMapping());
    PointSet set;
    set.count = 3;
    set.camera = {cv::Point2f(10, 10), cv::Point2f(200, 20), cv::Point2f(30, 180)};
    set.plane[0] = {0, 0, 0};
    set.plane[1] = {1000, 0, 0};
    set.plane[2] = {0, 700, 0};
    // Three pairs are too few: a homography has eight degrees of freedom and needs at least four.
    EXPECT_FALSE(model.BuildPlaneFromPoints(set, 1.0f));
    EXPECT_FALSE(model.PlaneMapping());
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, CameraModelLens,
    ::testing::Values(LensCase{"pinhole", MakeLens(300, 300, 160, 120), false, 0.005, 0.05},
                      LensCase{"radial", MakeLens(300, 305, 158, 123, -0.25f), false, 0.005, 0.05},
                      LensCase{"barrel", MakeLens(290, 292, 161, 118, -0.3f, 0.1f, 0.001f, -0.0015f), true, 0.04,
                               0.3},
                      LensCase{"tangentialOnly", MakeLens(300, 300, 160, 120, 0, 0, 0, 0.00002f), true, 0.04, 0.3}),
    [](const ::testing::TestParamInfo<LensCase>& param) { return std::string(param.param.name); });

TEST(CameraModel, PrincipalPointMapsToWhereTheOpticalAxisMeetsThePlane) {
    const Scene scene = ObliqueScene(MakeLens(300, 300, 160, 120, -0.2f));
    const CameraModel model = ModelFor(scene);
    cv::Matx33d rot;
    cv::Rodrigues(scene.rvec, rot);
    // The camera centre in plane coordinates is -Rᵀt, and the optical axis is Rᵀ(0, 0, 1). s moves
    // along that axis to z = 0.
    const cv::Vec3d centre = -(rot.t() * scene.tvec);
    const cv::Vec3d axis = rot.t() * cv::Vec3d(0, 0, 1);
    const double s = -centre[2] / axis[2];
    // At the principal point the radial distortion is zero, so k1 -0.2 does not move the hit.
    const cv::Point2f hit = model.CameraToPlane({160, 120});
    EXPECT_NEAR(hit.x, centre[0] + s * axis[0], 0.05);
    EXPECT_NEAR(hit.y, centre[1] + s * axis[1], 0.05);
}

TEST(CameraModel, FullDistortionFollowsTheCoefficientRule) {
    struct Row {
        float k2, p1, p2;
        bool full;
    };
    // The rows bracket the switch: k2 of 0.00001 keeps the radial model and 0.000011 turns on full
    // distortion. A p1 or p2 of magnitude 0.00002 turns it on, and a p2 of -0.00001 does not.
    const Row rows[] = {{0, 0, 0, false},           {0.00001f, 0, 0, false}, {0.000011f, 0, 0, true},
                        {0, -0.00002f, 0, true},    {0, 0, 0.00002f, true},  {0, 0, -0.00001f, false}};
    for (const Row& row : rows) {
        CameraModel model;
        model.SetLens(MakeLens(300, 300, 160, 120, -0.3f, row.k2, row.p1, row.p2));
        EXPECT_EQ(model.FullDistortion(), row.full) << row.k2 << " " << row.p1 << " " << row.p2;
    }
}

TEST(CameraModel, RadialModelSkipsUndistortionOnTheCentreLines) {
    const Scene scene = ObliqueScene(MakeLens(300, 300, 160, 120, -0.3f));
    const CameraModel radial = ModelFor(scene);
    Scene plainScene = scene;
    plainScene.lens.k1 = 0.0f;
    const CameraModel plain = ModelFor(plainScene);
    for (const cv::Point2f p : {cv::Point2f(160, 30), cv::Point2f(20, 120), cv::Point2f(160, 120)}) {
        // Exact equality: on the lines through the principal point the radial model skips
        // undistortion, so its result matches the k1 0 model bit for bit.
        EXPECT_EQ(radial.CameraToPlane(p), plain.CameraToPlane(p));
    }
    // Off the centre lines the lens does matter.
    EXPECT_NE(radial.CameraToPlane({20, 30}), plain.CameraToPlane({20, 30}));
}

TEST(CameraModel, UndistortInvertsDistort) {
    struct Row {
        LensModel lens;
        cv::Point2f p;
    };
    const Row rows[] = {{MakeLens(1, 1, 1, 1, -0.3f), {0.4f, -0.3f}},
                        {MakeLens(1, 1, 1, 1, 0.2f), {-0.5f, 0.25f}},
                        {MakeLens(1, 1, 1, 1, -0.3f, 0.1f, 0.001f, -0.002f), {0.45f, 0.35f}},
                        {MakeLens(1, 1, 1, 1, 0.1f, -0.05f, -0.003f, 0.001f), {-0.3f, -0.4f}}};
    for (const Row& row : rows) {
        CameraModel model;
        model.SetLens(row.lens);
        const cv::Point2f distorted = model.Distort(row.p);
        EXPECT_NE(distorted, row.p);
        const cv::Point2f back = model.Undistort(distorted);
        // 2e-4 leaves room above Newton's 1e-4 stopping step.
        EXPECT_NEAR(back.x, row.p.x, 2e-4);
        EXPECT_NEAR(back.y, row.p.y, 2e-4);
    }
}

TEST(CameraModel, UndistortGivesUpOnPointsItCannotInvert) {
    // With strong barrel distortion, points far out have no preimage near the start.
    CameraModel model;
    model.SetLens(MakeLens(1, 1, 1, 1, -0.9f, 0.0f, 0.0f, 0.001f));
    const cv::Point2f far(3.0f, 2.5f);
    // When Newton's method cannot invert a point, Undistort returns the input unchanged.
    EXPECT_EQ(model.Undistort(far), far);
}

TEST(CameraModel, SetPoseRefusesZeroAndSingularPoses) {
    const Scene scene = ObliqueScene(MakeLens(300, 300, 160, 120));
    CameraModel model = ModelFor(scene);
    const PoseVector before = model.Pose();
    // The all-zero pose is refused, and the previous pose and a nonzero D are kept.
    EXPECT_FALSE(model.SetPose(PoseVector{}));
    EXPECT_EQ(model.Pose().t, before.t);
    EXPECT_EQ(model.Pose().r, before.r);
    EXPECT_NE(model.D(), 0.0f);

    // A camera centre in the plane: det [r1 r2 t] = t . r3 = 0.
    PoseVector inPlane;
    inPlane.t = cv::Vec3f(5.0f, 7.0f, 0.0f);
    // With r zero the rotation is the identity, so r3 = (0, 0, 1) and t.r3 = 0. The pose is still
    // stored, but D becomes 0 and SetPose returns false.
    EXPECT_FALSE(model.SetPose(inPlane));
    EXPECT_EQ(model.Pose().t, inPlane.t);
    EXPECT_EQ(model.D(), 0.0f);

    // Negative zero is not the all-zero pose.
    PoseVector negativeZero;
    negativeZero.t[2] = -0.0f;
    negativeZero.r[0] = 0.1f;
    negativeZero.t[0] = 3.0f;
    EXPECT_FALSE(IsZeroPose(negativeZero));
}

TEST(CameraModel, BuildFromPointsRecoversTheTruePose) {
    const Scene scene = ObliqueScene(MakeLens(300, 300, 160, 120, -0.3f, 0.1f, 0.001f, -0.0015f));
    std::vector<cv::Point2f> plane;
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 7; ++i) {
            // A 7 x 5 grid from (137, 193) to (887, 613) on the screen plane, projected through a
            // lens with full distortion.
            plane.emplace_back(12.0f + 125.0f * static_cast<float>(i), 88.0f + 105.0f * static_cast<float>(j));
        }
    }
    const std::vector<cv::Point2f> camera = Project(scene, plane);
    PointSet set;
    for (std::size_t k = 0; k < plane.size(); ++k) {
        set.camera[k] = camera[k];
        set.plane[k] = cv::Point3f(plane[k].x, plane[k].y, 0.0f);
    }
    set.count = static_cast<int32_t>(plane.size());

    CameraModel model;
    model.SetLens(scene.lens);
    ASSERT_TRUE(model.BuildFromPoints(set));
    for (int a = 0; a < 3; ++a) {
        // Recovered within 0.5 plane units of translation and 1e-3 of rotation.
        EXPECT_NEAR(model.Pose().t[a], scene.tvec[a], 0.5);
        EXPECT_NEAR(model.Pose().r[a], scene.rvec[a], 1e-3);
    }
    const PoseVector first = model.Pose();
    // A second build from the same pairs gives exactly the same pose.
    ASSERT_TRUE(model.BuildFromPoints(set));
    EXPECT_EQ(model.Pose().t, first.t);
    EXPECT_EQ(model.Pose().r, first.r);
}

TEST(CameraModel, BuildFromPointsFailsWithoutEnoughPairs) {
    CameraModel model;
    model.SetLens(MakeLens(300, 300, 160, 120));
    PointSet set;
    set.count = 2;
    set.camera[0] = {10, 10};
    set.camera[1] = {20, 20};
    set.plane[0] = {100, 100, 0};
    set.plane[1] = {200, 200, 0};
    // Two pairs are refused, and so is a count of zero.
    EXPECT_FALSE(model.BuildFromPoints(set));
    set.count = 0;
    EXPECT_FALSE(model.BuildFromPoints(set));
}

}  // namespace
}  // namespace zp
