// The alignment's grade speaks for the whole screen: the error predicted at the screen's border
// counts with the corners' held-out errors, so a mapping that holds where the corners are but
// misses the screen's edges is not graded Good.
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "tests/workflows/alignment_fixture.h"
#include "tests/workflows/projected_scene.h"
#include "workflows/accuracy.h"
#include "workflows/alignment_computation.h"

namespace zp {
namespace {

AccuracyRecord Accuracy(int32_t grade, float meanX, float meanY, float maxX, float maxY) {
    AccuracyRecord a;
    a.grade = grade;
    a.meanErrorX = meanX;
    a.meanErrorY = meanY;
    a.maxErrorX = maxX;
    a.maxErrorY = maxY;
    return a;
}

// Grade thresholds: Good up to 6 px mean on both axes, Coarse up to 15, else Bad; a border
// distance d counts d / sqrt(2) on each axis.
TEST(BorderGrade, ThePredictedBorderErrorCountsWithTheCorners) {
    struct Case {
        const char* what;
        AccuracyRecord in;
        float border;
        int32_t grade;
        float meanX;
        float maxY;
    };
    const Case cases[] = {
        {"untold border", Accuracy(kGradeGood, 1.0f, 0.8f, 3.0f, 2.0f), -1.0f, kGradeGood, 1.0f, 2.0f},
        {"border below the corners' errors", Accuracy(kGradeGood, 1.0f, 0.8f, 3.0f, 2.0f), 1.0f, kGradeGood, 1.0f, 2.0f},
        {"border above the corners' mean", Accuracy(kGradeGood, 1.0f, 0.8f, 3.0f, 2.0f), 4.0f, kGradeGood, 2.828f, 2.828f},
        {"border just within Good", Accuracy(kGradeGood, 1.0f, 0.8f, 3.0f, 2.0f), 8.4f, kGradeGood, 5.940f, 5.940f},
        {"border past Good", Accuracy(kGradeGood, 1.0f, 0.8f, 3.0f, 2.0f), 8.6f, kGradeCoarse, 6.081f, 6.081f},
        {"border past Coarse", Accuracy(kGradeGood, 1.0f, 0.8f, 3.0f, 2.0f), 21.3f, kGradeBad, 15.061f, 15.061f},
        {"a Coarse fit never rises", Accuracy(kGradeCoarse, 7.0f, 2.0f, 9.0f, 4.0f), 1.0f, kGradeCoarse, 7.0f, 4.0f},
        {"a failed fit stays failed", Accuracy(kGradeFailed, -1.0f, -1.0f, -1.0f, -1.0f), 30.0f, kGradeFailed, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        const AccuracyRecord out = WithBorderError(c.in, c.border);
        EXPECT_EQ(out.grade, c.grade) << c.what;
        EXPECT_NEAR(out.meanErrorX, c.meanX, 1e-3f) << c.what;
        EXPECT_NEAR(out.maxErrorY, c.maxY, 1e-3f) << c.what;
        EXPECT_GE(out.maxErrorX, out.meanErrorX) << c.what;
    }
}

struct BentScene {
    int32_t grade = 0;
    float predicted = -1.0f;
    double borderMean = 0.0;  // true mean error along the screen's edge
};

// The default desktop seen by the standard lens from the side; the picture's top edge sags by
// `sag` pixels in its middle (a loosely hung screen), fading to nothing towards the bottom.
BentScene AlignWithSaggingTop(double sag) {
    const cv::Size desktop(1024, 768);
    const LensModel lens = test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f);
    test::AlignmentWorld world(desktop, {lens});
    const test::Scene scene = test::ObliqueCamera(lens, desktop);
    auto onWall = [&](std::vector<cv::Point2f> pts) {
        for (cv::Point2f& p : pts) {
            const double fade = std::pow(1.0 - p.y / desktop.height, 4.0);
            p.y += static_cast<float>(sag * fade * std::sin(CV_PI * p.x / desktop.width));
        }
        return pts;
    };
    std::vector<cv::Point2f> corners = test::Project(scene, onWall(world.CornerScreenPoints()));
    cv::RNG rng(5);
    world.state.workGrid = CornerGrid{};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        corners[k] += cv::Point2f(static_cast<float>(rng.gaussian(0.3)), static_cast<float>(rng.gaussian(0.3)));
        world.state.workGrid.points[k] = corners[k];
    }
    world.state.workGrid.count = static_cast<int32_t>(corners.size());
    AlignmentContext ctx = world.Context();
    EXPECT_EQ(ComputeAlignment(ctx), kStepFinished) << "message " << world.state.lastMessageId;

    BentScene out;
    out.grade = world.record.grade;
    out.predicted = world.state.predictedBorderError;
    const std::vector<cv::Point2f> screen = test::DesktopGrid(desktop);
    const std::vector<cv::Point2f> camera = test::Project(scene, onWall(screen));
    const float factor = world.aspect.EffectiveFactor();
    int n = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const cv::Point2f s = screen[i];
        if (s.x > 0.5f && s.y > 0.5f && s.x < desktop.width - 1.5f && s.y < desktop.height - 1.5f) continue;
        out.borderMean += cv::norm(CameraToScreen(world.model, factor, camera[i]) - s);
        ++n;
    }
    out.borderMean /= std::max(n, 1);
    return out;
}

// A flat screen stays Good. A top edge sagging by 200 px in its middle puts the corners' top
// row 96 px low; the held-out corner errors still average under Good's 6 px, but the pointer
// misses the screen's border by tens of pixels and the grade must say so.
TEST(BorderGrade, AScreenWhoseTopEdgeSagsIsNotGradedGood) {
    const BentScene flat = AlignWithSaggingTop(0.0);
    EXPECT_EQ(flat.grade, kGradeGood);
    EXPECT_LT(flat.borderMean, 1.0);

    const BentScene sagging = AlignWithSaggingTop(200.0);
    ASSERT_GT(sagging.borderMean, 15.0) << "the scene's border must be far off for the test to mean anything";
    EXPECT_LT(sagging.grade, kGradeGood) << "predicted border " << sagging.predicted << " px, true "
                                         << sagging.borderMean << " px";
}

}  // namespace
}  // namespace zp
