// The pointer must land under the pen across the whole screen, and do better there than a
// homography fitted to the same corners.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/workflows/alignment_fixture.h"
#include "workflows/accuracy.h"

namespace zp {
namespace {

using test::AlignmentWorld;

struct Errors {
    double mean = 0.0;
    double max = 0.0;
    int points = 0;
};

template <typename MapFn>
Errors Measure(const std::vector<cv::Point2f>& screen, const std::vector<cv::Point2f>& camera, MapFn map) {
    Errors e;
    for (std::size_t k = 0; k < screen.size(); ++k) {
        const cv::Point2f m = map(camera[k]);
        const double d = cv::norm(m - screen[k]);
        e.mean += d;
        e.max = std::max(e.max, d);
    }
    e.points = static_cast<int>(screen.size());
    e.mean /= std::max(e.points, 1);
    return e;
}

cv::Point2f ApplyHomography(const cv::Mat& h, cv::Point2f p) {
    std::vector<cv::Point2f> in{p};
    std::vector<cv::Point2f> out;
    cv::perspectiveTransform(in, out, h);
    return out[0];
}

// Test points over the whole desktop, edges included, with the camera's view of them.
void WholeScreen(const test::Scene& scene, cv::Size desktop, std::vector<cv::Point2f>& screen,
                 std::vector<cv::Point2f>& camera) {
    for (int y = 0; y <= 24; ++y) {
        for (int x = 0; x <= 32; ++x) {
            screen.emplace_back(static_cast<float>(x * (desktop.width - 1)) / 32.0f,
                                static_cast<float>(y * (desktop.height - 1)) / 24.0f);
        }
    }
    camera = test::Project(scene, screen);
}

struct AccuracyCase {
    cv::Size desktop;
    double cameraDistance;  // plane units for a 1024-wide screen
    double noiseSigma;      // Gaussian corner noise, camera pixels, per axis
    bool holdsScreenTargets;
};

struct DrawResult {
    Errors ours, homography35, homography4, floor;
    int grade = 0;
};

// The best a pose fit can do from these corners: OpenCV's solvePnP with the true lens (no lens,
// principal point or aspect to choose), each camera point undistorted by OpenCV and cast onto
// the plane in double precision.
Errors PoseOnlyFloor(const LensModel& lens, const std::vector<cv::Point2f>& cornerScreen,
                     const std::vector<cv::Point2f>& cornerCamera, const std::vector<cv::Point2f>& screen,
                     const std::vector<cv::Point2f>& camera) {
    std::vector<cv::Point3f> object;
    for (const cv::Point2f& p : cornerScreen) object.emplace_back(p.x, p.y, 0.0f);
    const cv::Matx33d k = test::CameraMatrix(lens);
    const cv::Vec4d distortion = test::Distortion(lens);
    cv::Vec3d rvec, tvec;
    cv::solvePnP(object, cornerCamera, k, distortion, rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
    cv::Matx33d rot;
    cv::Rodrigues(rvec, rot);
    return Measure(screen, camera, [&](cv::Point2f p) {
        std::vector<cv::Point2f> rays;
        cv::undistortPoints(std::vector<cv::Point2f>{p}, rays, k, distortion, cv::noArray(), cv::noArray(),
                            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12));
        const cv::Point2f ray = rays[0];
        // X r1 + Y r2 + t = lambda (ray, 1), solved for (X, Y, lambda).
        const cv::Matx33d a(rot(0, 0), rot(0, 1), -ray.x, rot(1, 0), rot(1, 1), -ray.y, rot(2, 0), rot(2, 1), -1.0);
        const cv::Vec3d x = a.solve(-tvec, cv::DECOMP_LU);
        return cv::Point2f(static_cast<float>(x[0]), static_cast<float>(x[1]));
    });
}

DrawResult AlignOneDraw(const AccuracyCase& c, uint64_t seed) {
    const LensModel truth = test::SensorLens();
    LensModel decoyA = truth;
    decoyA.fx *= 1.2f;
    decoyA.fy *= 1.2f;
    decoyA.k1 = -0.1f;
    LensModel decoyB = truth;
    decoyB.fx *= 0.85f;
    decoyB.fy *= 0.85f;
    decoyB.k1 = -0.45f;
    AlignmentWorld world(c.desktop, {decoyA, truth, decoyB});
    const double s = c.desktop.width / 1024.0;
    const test::Scene scene =
        test::LookAt(truth, cv::Vec3d(c.desktop.width * 0.38, c.desktop.height * 0.78, -c.cameraDistance * s),
                     cv::Vec3d(c.desktop.width * 0.5, c.desktop.height * 0.5, 0.0));
    world.SeeCorners(scene, 1.0, c.noiseSigma, seed);

    std::vector<cv::Point2f> screen;
    std::vector<cv::Point2f> camera;
    WholeScreen(scene, c.desktop, screen, camera);
    for (const cv::Point2f& p : camera) {
        EXPECT_TRUE(p.x > 0 && p.x < 320 && p.y > 0 && p.y < 240) << "the scene must see the whole screen";
    }

    DrawResult r;
    AlignmentContext ctx = world.Context();
    EXPECT_EQ(ComputeAlignment(ctx), kStepFinished) << "message " << world.state.lastMessageId;
    EXPECT_EQ(world.lenses.selected, 1);
    r.grade = world.record.grade;
    const float factor = world.aspect.EffectiveFactor();
    r.ours = Measure(screen, camera, [&](cv::Point2f p) { return CameraToScreen(world.model, factor, p); });

    std::vector<cv::Point2f> cornerCamera;
    for (int k = 0; k < kMaxBoardPoints; ++k) {
        cornerCamera.push_back(world.state.workGrid.points[static_cast<std::size_t>(k)]);
    }
    const std::vector<cv::Point2f> cornerScreen = world.CornerScreenPoints();
    const cv::Mat fitted = cv::findHomography(cornerCamera, cornerScreen, 0);
    r.homography35 = Measure(screen, camera, [&](cv::Point2f p) { return ApplyHomography(fitted, p); });
    const int outer[4] = {0, 6, 34, 28};
    cv::Point2f src[4];
    cv::Point2f dst[4];
    for (int k = 0; k < 4; ++k) {
        src[k] = cornerCamera[static_cast<std::size_t>(outer[k])];
        dst[k] = cornerScreen[static_cast<std::size_t>(outer[k])];
    }
    const cv::Mat four = cv::getPerspectiveTransform(src, dst);
    r.homography4 = Measure(screen, camera, [&](cv::Point2f p) { return ApplyHomography(four, p); });
    r.floor = PoseOnlyFloor(truth, cornerScreen, cornerCamera, screen, camera);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

class AlignmentAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

// Eight noise draws a case: one draw says little about a fit to 35 noisy corners, so the screen
// targets hold for the median draw, and every draw must grade Good and beat both homographies.
TEST_P(AlignmentAccuracy, BeatsHomographiesOverTheWholeScreen) {
    const AccuracyCase c = GetParam();
    std::printf("desktop %dx%d, corner noise %.2f camera px, 825 points over the whole screen\n", c.desktop.width,
                c.desktop.height, c.noiseSigma);
    std::printf("  draw   camera model mean/max   homography 35 mean/max   homography 4 mean/max"
                "   pose-only floor mean/max\n");
    std::vector<double> means;
    std::vector<double> maxima;
    std::vector<double> floorMeans;
    std::vector<double> floorMaxima;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        const DrawResult r = AlignOneDraw(c, seed);
        std::printf("  %4d   %7.3f / %7.3f        %7.3f / %7.3f          %7.3f / %7.3f        %7.3f / %7.3f\n",
                    static_cast<int>(seed), r.ours.mean, r.ours.max, r.homography35.mean, r.homography35.max,
                    r.homography4.mean, r.homography4.max, r.floor.mean, r.floor.max);
        EXPECT_EQ(r.grade, kGradeGood) << seed;
        EXPECT_LT(r.ours.mean, r.homography35.mean) << seed;
        EXPECT_LT(r.ours.max, r.homography35.max) << seed;
        EXPECT_LT(r.ours.mean, r.homography4.mean) << seed;
        EXPECT_LT(r.ours.max, r.homography4.max) << seed;
        means.push_back(r.ours.mean);
        maxima.push_back(r.ours.max);
        floorMeans.push_back(r.floor.mean);
        floorMaxima.push_back(r.floor.max);
    }
    std::printf("  median %7.3f / %7.3f   (pose-only floor %7.3f / %7.3f)\n", Median(means), Median(maxima),
                Median(floorMeans), Median(floorMaxima));
    if (c.holdsScreenTargets) {
        EXPECT_LE(Median(means), 1.0);
        EXPECT_LE(Median(maxima), 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, AlignmentAccuracy,
                         ::testing::Values(AccuracyCase{{1024, 768}, 930.0, 0.3, true},
                                           AccuracyCase{{1920, 1080}, 850.0, 0.15, true},
                                           // Six screen pixels a camera pixel: 0.3 px of noise alone
                                           // costs about a pixel here, even for a pose fitted with
                                           // the true lens (the floor column, median about 0.85 /
                                           // 2.9); choosing the principal point and the aspect from
                                           // the same 35 noisy corners adds about a third to that.
                                           // Corners found in simulated frames are off by 0.03 to
                                           // 0.08 px (rms), so this draw is a stress case:
                                           // reported, not held.
                                           AccuracyCase{{1920, 1080}, 850.0, 0.3, false}),
                         [](const ::testing::TestParamInfo<AccuracyCase>& param) {
                             return std::to_string(param.param.desktop.width) + "x" +
                                    std::to_string(param.param.desktop.height) + "_noise" +
                                    std::to_string(static_cast<int>(param.param.noiseSigma * 100));
                         });

TEST(AlignmentAccuracy, LensAbsentFromTheTableStillGradesAtLeastCoarse) {
    const cv::Size desktop(1024, 768);
    const LensModel truth = test::SensorLens();
    LensModel near = truth;
    near.fx *= 1.05f;
    near.fy *= 1.05f;
    near.k1 *= 1.05f;
    near.k2 *= 1.05f;
    near.p1 *= 1.05f;
    near.p2 *= 1.05f;
    LensModel far = truth;
    far.fx *= 0.8f;
    far.fy *= 0.8f;
    far.k1 = 0.0f;
    far.k2 = 0.0f;
    AlignmentWorld world(desktop, {far, near});
    world.SeeCorners(test::ObliqueCamera(truth, desktop), 1.0, 0.3);
    AlignmentContext ctx = world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << "message " << world.state.lastMessageId;
    EXPECT_GE(world.record.grade, kGradeCoarse);
    EXPECT_EQ(world.lenses.selected, 1);
    std::printf("lens 5%% off: grade %d, mean %.3f %.3f, max %.3f %.3f\n", world.record.grade,
                static_cast<double>(world.record.averageError.x), static_cast<double>(world.record.averageError.y),
                static_cast<double>(world.record.maxError.x), static_cast<double>(world.record.maxError.y));
}

TEST(AlignmentAccuracy, WideDisplayOfANarrowDesktopIsDetected) {
    // A 1024 x 768 desktop stretched over a 16:9 surface.
    const cv::Size desktop(1024, 768);
    const LensModel truth = test::SensorLens();
    const double physical = (16.0 / 9.0) / (1024.0 / 768.0);
    AlignmentWorld world(desktop, {truth});
    const test::Scene scene = test::ObliqueCamera(truth, desktop, physical);
    world.SeeCorners(scene, physical, 0.3);
    AlignmentContext ctx = world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished);
    EXPECT_EQ(world.record.grade, kGradeGood);
    EXPECT_EQ(world.aspect.displayWidth, 16.0f);
    EXPECT_NEAR(world.aspect.displayHeight, 9.0, 0.15);
    EXPECT_EQ(world.aspectRecord.width, world.aspect.displayWidth);
    EXPECT_EQ(world.aspectRecord.height, world.aspect.displayHeight);
    EXPECT_EQ(world.files.lastAspect.width, 16.0f);
}

// A lens table whose longer lens fits a stretched picture better at the desktop's own aspect
// than the true lens does: the lens must be chosen again at the aspect the search finds.
TEST(AlignmentAccuracy, StretchedPictureChoosesTheLensAtTheAspectFound) {
    const cv::Size desktop(1024, 768);
    const LensModel standard = test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f, 0.0f, 0.0f);
    const LensModel wide = test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f, 0.0f, 0.0f);
    const LensModel narrow = test::MakeLens(440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f, 0.0f, 0.0f);
    const double physical = (16.0 / 9.0) / (1024.0 / 768.0);
    AlignmentWorld world(desktop, {standard, wide, narrow});
    const test::Scene scene = test::LookAt(standard, cv::Vec3d(600, 520, -1650), cv::Vec3d(683, 384, 0));
    world.SeeCorners(scene, physical, 0.05);
    AlignmentContext ctx = world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << "message " << world.state.lastMessageId;
    EXPECT_EQ(world.lenses.selected, 0);
    EXPECT_EQ(world.aspect.displayWidth, 16.0f);
    EXPECT_NEAR(world.aspect.displayHeight, 9.0, 0.05);

    std::vector<cv::Point2f> screen;
    std::vector<cv::Point2f> plane;
    for (int y = 0; y <= 8; ++y) {
        for (int x = 0; x <= 8; ++x) {
            const cv::Point2f s(40.0f + static_cast<float>(x) * 118.0f, 40.0f + static_cast<float>(y) * 86.0f);
            screen.push_back(s);
            plane.emplace_back(static_cast<float>(s.x * physical), s.y);
        }
    }
    const std::vector<cv::Point2f> camera = test::Project(scene, plane);
    const float factor = world.aspect.EffectiveFactor();
    const Errors e = Measure(screen, camera, [&](cv::Point2f p) { return CameraToScreen(world.model, factor, p); });
    EXPECT_LT(e.mean, 0.5);
    EXPECT_LT(e.max, 1.5);
}

// The aspect search follows the corners' noise by a few tenths of a percent; a common aspect that
// close holds as well and is taken, while an aspect clearly off every common one is kept as found.
struct SettleCase {
    const char* name;
    double width;   // the picture's true aspect on the wall
    double height;
    bool common;    // expect exactly width:height; else within 0.3 % of it
};

class AspectSettling : public ::testing::TestWithParam<SettleCase> {};

TEST_P(AspectSettling, TakesACommonAspectOnlyWhereItHolds) {
    const SettleCase c = GetParam();
    const cv::Size desktop(1024, 768);
    const LensModel truth = test::SensorLens();
    const double physical = (c.width / c.height) / (1024.0 / 768.0);
    for (const uint64_t seed : {3u, 5u, 7u, 11u}) {
        AlignmentWorld world(desktop, {truth});
        world.SeeCorners(test::ObliqueCamera(truth, desktop, physical), physical, 0.3, seed);
        AlignmentContext ctx = world.Context();
        ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << c.name;
        const double found = static_cast<double>(world.aspect.displayWidth) / world.aspect.displayHeight;
        // Over the whole desktop, edges included, against where OpenCV puts it.
        std::vector<cv::Point2f> screen;
        std::vector<cv::Point2f> plane;
        for (int y = 0; y <= 12; ++y) {
            for (int x = 0; x <= 16; ++x) {
                const cv::Point2f s(static_cast<float>(x) * 1023.0f / 16.0f, static_cast<float>(y) * 767.0f / 12.0f);
                screen.push_back(s);
                plane.emplace_back(static_cast<float>(s.x * physical), s.y);
            }
        }
        const float factor = world.aspect.EffectiveFactor();
        const Errors e = Measure(screen, test::Project(test::ObliqueCamera(truth, desktop, physical), plane),
                                 [&](cv::Point2f p) { return CameraToScreen(world.model, factor, p); });
        EXPECT_LE(e.mean, 1.0) << c.name << " seed " << seed;
        EXPECT_LE(e.max, 3.5) << c.name << " seed " << seed;
        if (c.common) {
            EXPECT_EQ(world.aspect.displayWidth, static_cast<float>(c.width)) << c.name << " seed " << seed;
            EXPECT_EQ(world.aspect.displayHeight, static_cast<float>(c.height)) << c.name << " seed " << seed;
            EXPECT_EQ(world.files.lastAspect.height, static_cast<float>(c.height)) << c.name;
        } else {
            EXPECT_NEAR(found, c.width / c.height, 0.003 * c.width / c.height) << c.name << " seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, AspectSettling,
                         ::testing::Values(SettleCase{"desktop_aspect", 4.0, 3.0, true},
                                           SettleCase{"stretched_16_9", 16.0, 9.0, true},
                                           SettleCase{"off_every_common_one", 4.0, 3.09, false}),
                         [](const ::testing::TestParamInfo<SettleCase>& p) { return std::string(p.param.name); });

TEST(AlignmentAccuracy, PortraitDesktopTriesExchangedCandidates) {
    const cv::Size desktop(768, 1024);
    const LensModel truth = test::SensorLens();
    AlignmentWorld world(desktop, {truth});
    // Portrait camera: the same lens turned by a quarter.
    test::Scene scene = test::LookAt(truth, cv::Vec3d(300, 700, -1250), cv::Vec3d(384, 512, 0));
    world.SeeCorners(scene, 1.0, 0.1);
    AlignmentContext ctx = world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << world.state.lastMessageId;
    EXPECT_EQ(world.aspect.displayWidth, 3.0f);
    EXPECT_NEAR(world.aspect.displayHeight, 4.0, 0.1);
}

}  // namespace
}  // namespace zp
