// A projected desktop: the pointer must land under the pen over the whole desktop whether the
// projector is square to the wall or tilted, measured against the best a homography fitted to
// the same noisy corners does with the true lens (the floor), and the grade must tell the truth.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/workflows/alignment_fixture.h"
#include "tests/workflows/projected_scene.h"
#include "vision/dot_grid.h"
#include "workflows/accuracy.h"
#include "workflows/mapping_choice.h"

namespace zp {
namespace {

using test::AlignmentWorld;

struct Errors {
    double mean = 0.0;
    double max = 0.0;
};

template <typename MapFn>
Errors Measure(const std::vector<cv::Point2f>& screen, const std::vector<cv::Point2f>& camera, MapFn map) {
    Errors e;
    for (std::size_t k = 0; k < screen.size(); ++k) {
        const double d = cv::norm(map(camera[k]) - screen[k]);
        e.mean += d;
        e.max = std::max(e.max, d);
    }
    e.mean /= static_cast<double>(std::max<std::size_t>(screen.size(), 1));
    return e;
}

// The lenses of a 320 x 240 sensor: standard, wide, narrow and one with tangential terms.
std::vector<LensModel> LensTable4() {
    return {test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f),
            test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f),
            test::MakeLens(440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f),
            test::SensorLens()};
}

struct ProjectedCase {
    cv::Size desktop;
    double tilt;
    double yaw;
    int lens;  // entry of LensTable4 the sensor really has
    double noise;
};

std::string Name(const ProjectedCase& c) {
    return std::to_string(c.desktop.width) + "x" + std::to_string(c.desktop.height) + " tilt " +
           std::to_string(static_cast<int>(c.tilt)) + " yaw " + std::to_string(static_cast<int>(c.yaw)) + " lens " +
           std::to_string(c.lens) + " noise " + std::to_string(c.noise).substr(0, 4);
}

// One projected scene with the board's corners seen through it.
struct ProjectedWorld {
    ProjectedWorld(const ProjectedCase& c, uint64_t seed)
        : world(c.desktop, LensTable4()),
          projector(test::Projector{c.desktop, 1.6, c.tilt, c.yaw, true}),
          lens(LensTable4()[static_cast<std::size_t>(c.lens)]) {
        const std::vector<cv::Point2f> outline = projector.ToWall(test::DesktopGrid(c.desktop, 8, 6));
        scene = test::CameraOnPicture(lens, outline);
        screen = test::DesktopGrid(c.desktop);
        camera = test::Project(scene, projector.ToWall(screen));
        cornerScreen = world.CornerScreenPoints();
        cornerCamera = test::Project(scene, projector.ToWall(cornerScreen));
        cv::RNG rng(seed);
        world.state.workGrid = CornerGrid{};
        for (std::size_t k = 0; k < cornerCamera.size(); ++k) {
            cornerCamera[k].x += static_cast<float>(rng.gaussian(c.noise));
            cornerCamera[k].y += static_cast<float>(rng.gaussian(c.noise));
            world.state.workGrid.points[k] = cornerCamera[k];
        }
        world.state.workGrid.count = static_cast<int32_t>(cornerCamera.size());
    }

    // The true lens's undistortion (OpenCV) and cv::findHomography on the same noisy corners.
    Errors Floor() const {
        const test::FloorError f = test::HomographyFloor(lens, cornerCamera, cornerScreen, camera, screen);
        return {f.mean, f.max};
    }

    Errors Ours() {
        const float factor = world.aspect.EffectiveFactor();
        return Measure(screen, camera, [&](cv::Point2f p) { return CameraToScreen(world.model, factor, p); });
    }

    AlignmentWorld world;
    test::ProjectorThrow projector;
    LensModel lens;
    test::Scene scene;
    std::vector<cv::Point2f> screen, camera, cornerScreen, cornerCamera;
};

class ProjectedScreen : public ::testing::TestWithParam<ProjectedCase> {};

// Three noise draws a case; every draw must hold, since the floor is computed on its corners.
TEST_P(ProjectedScreen, MapsTheWholeDesktopNearTheHomographyFloor) {
    const ProjectedCase c = GetParam();
    std::printf("%s\n  draw  ours mean/max     floor mean/max   grade  model  lens\n", Name(c).c_str());
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        ProjectedWorld w(c, seed);
        for (const cv::Point2f& p : w.camera) {
            ASSERT_TRUE(p.x > 0 && p.x < 320 && p.y > 0 && p.y < 240) << "the camera must see the whole desktop";
        }
        AlignmentContext ctx = w.world.Context();
        ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << "message " << w.world.state.lastMessageId;
        const Errors ours = w.Ours();
        const Errors floor = w.Floor();
        std::printf("  %4d  %6.3f / %6.3f  %6.3f / %6.3f   %d      %s  %d\n", static_cast<int>(seed), ours.mean, ours.max,
                    floor.mean, floor.max, w.world.record.grade, w.world.model.PlaneMapping() ? "plane" : "posed",
                    w.world.lenses.selected);
        EXPECT_LE(ours.mean, 1.25 * floor.mean) << Name(c) << " draw " << seed;
        EXPECT_LE(ours.max, 1.5 * floor.max) << Name(c) << " draw " << seed;
        EXPECT_EQ(w.world.record.grade, kGradeGood) << Name(c) << " draw " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TiltsYawsLensesDesktops, ProjectedScreen,
    ::testing::Values(ProjectedCase{{1024, 768}, 0, 0, 0, 0.15}, ProjectedCase{{1024, 768}, 12, 0, 1, 0.15},
                      ProjectedCase{{1024, 768}, 18, 6, 2, 0.2}, ProjectedCase{{1024, 768}, 8, -10, 3, 0.1},
                      ProjectedCase{{1280, 800}, 20, 15, 0, 0.3}, ProjectedCase{{1366, 768}, 10, -15, 1, 0.25},
                      ProjectedCase{{1920, 1080}, 15, 10, 3, 0.2}, ProjectedCase{{1920, 1080}, 5, -5, 2, 0.3},
                      ProjectedCase{{1920, 1080}, 0, 0, 3, 0.1}),
    [](const ::testing::TestParamInfo<ProjectedCase>& p) {
        return std::to_string(p.param.desktop.width) + "x" + std::to_string(p.param.desktop.height) + "_tilt" +
               std::to_string(static_cast<int>(p.param.tilt)) + "_yaw" +
               std::to_string(static_cast<int>(p.param.yaw + 100)) + "_lens" + std::to_string(p.param.lens);
    });

// Square to the wall, the held-out choice must not cost what the posed rectangle alone gave.
TEST(ProjectedScreen, UntiltedIsNoWorseThanThePosedRectangleAlone) {
    const ProjectedCase cases[] = {{{1024, 768}, 0, 0, 0, 0.15}, {{1024, 768}, 0, 0, 3, 0.3},
                                   {{1920, 1080}, 0, 0, 1, 0.15}, {{1280, 1024}, 0, 0, 2, 0.2}};
    for (const ProjectedCase& c : cases) {
        for (uint64_t seed = 1; seed <= 2; ++seed) {
            ProjectedWorld chosen(c, seed);
            AlignmentContext a = chosen.world.Context();
            ASSERT_EQ(ComputeAlignment(a), kStepFinished);
            ProjectedWorld posed(c, seed);
            AlignmentContext b = posed.world.Context();
            ASSERT_EQ(ComputePosedAlignment(b), kStepFinished);
            const Errors now = chosen.Ours();
            const Errors before = posed.Ours();
            std::printf("%s draw %d: chosen %s %.3f / %.3f, posed alone %.3f / %.3f\n", Name(c).c_str(),
                        static_cast<int>(seed), chosen.world.model.PlaneMapping() ? "plane" : "posed", now.mean, now.max,
                        before.mean, before.max);
            EXPECT_LE(now.mean, 1.05 * before.mean) << Name(c) << " draw " << seed;
            // The largest error is one point of the desktop: it moves with the principal point
            // and aspect the choice keeps, by a quarter at most where the mean improves.
            EXPECT_LE(now.max, 1.3 * before.max) << Name(c) << " draw " << seed;
        }
    }
}

// A tilted projector: the posed rectangle cannot follow the trapezoid, the plane mapping is
// chosen, and the grade's errors are the errors at corners the fit did not see, so they stay
// close to the errors over the whole desktop.
TEST(ProjectedScreen, TiltedProjectorChoosesThePlaneAndGradesHonestly) {
    const ProjectedCase c{{1024, 768}, 12, 0, 0, 0.15};
    ProjectedWorld w(c, 5);
    AlignmentContext ctx = w.world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished);
    EXPECT_TRUE(w.world.model.PlaneMapping());
    EXPECT_EQ(w.world.lenses.selected, 0);
    const Errors ours = w.Ours();
    const cv::Point2f meanErr = w.world.record.averageError;
    const double graded = std::hypot(meanErr.x, meanErr.y);
    EXPECT_GT(graded, 0.5 * ours.mean);
    EXPECT_LT(graded, 2.5 * ours.mean + 0.3);
    // The posed rectangle alone reports a good fit far from the truth.
    ProjectedWorld posed(c, 5);
    AlignmentContext p = posed.world.Context();
    ComputePosedAlignment(p);
    const Errors before = posed.Ours();
    EXPECT_GT(before.max, 3.0 * ours.max);
}

// Nine touched dots: the plane mapping is barely determined; the held-out error decides and the
// result still follows a tilted projector.
TEST(ProjectedScreen, NineManualDotsOnATiltedProjector) {
    const ProjectedCase c{{1024, 768}, 15, 5, 0, 0.1};
    ProjectedWorld w(c, 2);
    const CornerGrid all = w.world.state.workGrid;
    w.world.state.workGrid = CornerGrid{};
    for (int d : kDotOrder) {
        w.world.state.workGrid.points[static_cast<std::size_t>(d)] = all.points[static_cast<std::size_t>(d)];
    }
    w.world.state.workGrid.count = 9;
    w.world.state.minCorners = kManualMinCorners;
    w.world.state.manualAlignment = 1;
    AlignmentContext ctx = w.world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << w.world.state.lastMessageId;
    const Errors ours = w.Ours();
    std::printf("nine dots: %s, %.3f / %.3f\n", w.world.model.PlaneMapping() ? "plane" : "posed", ours.mean, ours.max);
    EXPECT_LT(ours.mean, 3.0);
    EXPECT_LT(ours.max, 10.0);
    EXPECT_EQ(w.world.record.lostCorners, 0);
}

}  // namespace
}  // namespace zp
