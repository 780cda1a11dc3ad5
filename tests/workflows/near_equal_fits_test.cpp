// Stretched pictures seen from square on to far off: the corners cannot tell a longer lens from
// a farther camera nor a stretched picture from another pose, and the alignment must still map
// the whole screen, its edges included, about as well as the true lens does with the same
// corners; the border error it predicts must match the one it makes. Every scene is computed
// with OpenCV alone.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/workflows/alignment_fixture.h"
#include "tests/workflows/projected_scene.h"
#include "workflows/accuracy.h"
#include "workflows/fit_judging.h"
#include "workflows/mapping_choice.h"

namespace zp {
namespace {

struct Errors {
    double mean = 0.0;
    double max = 0.0;
};

// The lenses of a 320 x 240 sensor: standard, wide, narrow and one with tangential terms.
std::vector<LensModel> LensTable4() {
    return {test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f),
            test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f),
            test::MakeLens(440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f), test::SensorLens()};
}

struct StretchCase {
    cv::Size desktop;
    double stretch;  // picture width over its pixel grid's (plane x = screen x times it)
    double yaw;      // degrees the camera stands off the screen's normal, sideways
};

// A camera in front of the picture's centre, `yaw` degrees to the side and a little above,
// looking at the centre from as close as keeps the whole picture inside the frame.
test::Scene CameraAt(const LensModel& lens, const StretchCase& c) {
    const double w = c.desktop.width * c.stretch;
    const double h = c.desktop.height;
    const std::vector<cv::Point2f> outline{{0, 0}, {static_cast<float>(w), 0}, {static_cast<float>(w), static_cast<float>(h)},
                                           {0, static_cast<float>(h)}, {static_cast<float>(w / 2), 0},
                                           {static_cast<float>(w / 2), static_cast<float>(h)}, {0, static_cast<float>(h / 2)},
                                           {static_cast<float>(w), static_cast<float>(h / 2)}};
    const cv::Vec3d centre(w / 2, h / 2, 0);
    const double a = c.yaw * CV_PI / 180.0;
    double distance = lens.fx * std::max(w / 260.0, h / 200.0);
    test::Scene scene;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const cv::Vec3d eye = centre + distance * cv::Vec3d(std::sin(a), -0.05, -std::cos(a));
        scene = test::LookAt(lens, eye, centre);
        const std::vector<cv::Point2f> seen = test::Project(scene, outline);
        if (std::all_of(seen.begin(), seen.end(), [](cv::Point2f p) { return p.x > 6 && p.x < 314 && p.y > 6 && p.y < 234; })) {
            break;
        }
        distance *= 1.08;
    }
    return scene;
}

std::vector<cv::Point2f> Stretched(std::vector<cv::Point2f> screen, double stretch) {
    for (cv::Point2f& p : screen) p.x = static_cast<float>(p.x * stretch);
    return screen;
}

// The posed rectangle with the true lens and the true stretch: OpenCV's solvePnP on the visible
// corners, each camera point undistorted by OpenCV and cast onto the plane.
std::vector<cv::Point2f> PosedFloorMap(const LensModel& lens, double stretch, const std::vector<cv::Point2f>& cornerScreen,
                                       const std::vector<cv::Point2f>& cornerCamera, const std::vector<cv::Point2f>& camera) {
    std::vector<cv::Point3f> object;
    for (const cv::Point2f& p : cornerScreen) object.emplace_back(static_cast<float>(p.x * stretch), p.y, 0.0f);
    const cv::Matx33d k = test::CameraMatrix(lens);
    const cv::Vec4d distortion = test::Distortion(lens);
    cv::Vec3d rvec, tvec;
    cv::solvePnP(object, cornerCamera, k, distortion, rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
    cv::Matx33d rot;
    cv::Rodrigues(rvec, rot);
    std::vector<cv::Point2f> rays;
    cv::undistortPoints(camera, rays, k, distortion, cv::noArray(), cv::noArray(),
                        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12));
    std::vector<cv::Point2f> out;
    for (const cv::Point2f& ray : rays) {
        const cv::Matx33d m(rot(0, 0), rot(0, 1), -ray.x, rot(1, 0), rot(1, 1), -ray.y, rot(2, 0), rot(2, 1), -1.0);
        const cv::Vec3d x = m.solve(-tvec, cv::DECOMP_LU);
        out.emplace_back(static_cast<float>(x[0] / stretch), static_cast<float>(x[1]));
    }
    return out;
}

// The undistort-and-homography mapping with the true lens on the visible corners.
std::vector<cv::Point2f> PlaneFloorMap(const LensModel& lens, const std::vector<cv::Point2f>& cornerScreen,
                                       const std::vector<cv::Point2f>& cornerCamera, const std::vector<cv::Point2f>& camera) {
    const cv::Matx33d k = test::CameraMatrix(lens);
    const cv::Vec4d d = test::Distortion(lens);
    const cv::TermCriteria exact(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12);
    std::vector<cv::Point2f> undistorted;
    cv::undistortPoints(cornerCamera, undistorted, k, d, cv::noArray(), k, exact);
    const cv::Mat h = cv::findHomography(undistorted, cornerScreen, 0);
    std::vector<cv::Point2f> seen;
    cv::undistortPoints(camera, seen, k, d, cv::noArray(), k, exact);
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(seen, mapped, h);
    return mapped;
}

Errors Compare(const std::vector<cv::Point2f>& mapped, const std::vector<cv::Point2f>& screen, cv::Size desktop,
               bool borderOnly) {
    Errors e;
    int n = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const cv::Point2f s = screen[i];
        const bool border = s.x <= 0.5f || s.y <= 0.5f || s.x >= desktop.width - 1.5f || s.y >= desktop.height - 1.5f;
        if (borderOnly && !border) continue;
        const double d = cv::norm(mapped[i] - s);
        e.mean += d;
        e.max = std::max(e.max, d);
        ++n;
    }
    e.mean /= std::max(n, 1);
    return e;
}

struct Outcome {
    Errors ours, floor, oursBorder;
    double predicted = -1.0;
    int grade = 0;
};

// One alignment of the scene with the true lens `lensIndex` of the table, `hidden` corners
// nearest a point left of the screen's centre taken away (a person in front of it).
Outcome AlignScene(const StretchCase& c, int lensIndex, int hidden, uint64_t seed) {
    const std::vector<LensModel> table = LensTable4();
    const LensModel lens = table[static_cast<std::size_t>(lensIndex)];
    test::AlignmentWorld world(c.desktop, table);
    const test::Scene scene = CameraAt(lens, c);
    const std::vector<cv::Point2f> cornerScreen = world.CornerScreenPoints();
    std::vector<cv::Point2f> cornerCamera = test::Project(scene, Stretched(cornerScreen, c.stretch));
    cv::RNG rng(seed);
    for (cv::Point2f& p : cornerCamera) {
        p.x += static_cast<float>(rng.gaussian(0.3));
        p.y += static_cast<float>(rng.gaussian(0.3));
    }
    // The hidden corners: those nearest the person's middle.
    const cv::Point2f person(0.42f * static_cast<float>(c.desktop.width), 0.55f * static_cast<float>(c.desktop.height));
    std::vector<std::size_t> order(cornerScreen.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return cv::norm(cornerScreen[a] - person) < cv::norm(cornerScreen[b] - person);
    });
    std::vector<bool> seen(cornerScreen.size(), true);
    for (int k = 0; k < hidden; ++k) seen[order[static_cast<std::size_t>(k)]] = false;
    world.state.workGrid = CornerGrid{};
    std::vector<cv::Point2f> visibleScreen, visibleCamera;
    for (std::size_t k = 0; k < cornerScreen.size(); ++k) {
        if (!seen[k]) continue;
        world.state.workGrid.points[k] = cornerCamera[k];
        ++world.state.workGrid.count;
        visibleScreen.push_back(cornerScreen[k]);
        visibleCamera.push_back(cornerCamera[k]);
    }
    const std::vector<cv::Point2f> screen = test::DesktopGrid(c.desktop);
    const std::vector<cv::Point2f> camera = test::Project(scene, Stretched(screen, c.stretch));

    Outcome o;
    AlignmentContext ctx = world.Context();
    EXPECT_EQ(ComputeAlignment(ctx), kStepFinished) << "message " << world.state.lastMessageId;
    const float factor = world.aspect.EffectiveFactor();
    std::vector<cv::Point2f> ours;
    for (const cv::Point2f& p : camera) ours.push_back(CameraToScreen(world.model, factor, p));
    o.ours = Compare(ours, screen, c.desktop, false);
    o.oursBorder = Compare(ours, screen, c.desktop, true);
    const Errors posed = Compare(PosedFloorMap(lens, c.stretch, visibleScreen, visibleCamera, camera), screen, c.desktop, false);
    const Errors plane = Compare(PlaneFloorMap(lens, visibleScreen, visibleCamera, camera), screen, c.desktop, false);
    o.floor = posed.mean <= plane.mean ? posed : plane;
    o.predicted = world.state.predictedBorderError;
    o.grade = world.record.grade;
    return o;
}

std::string Name(const StretchCase& c, int lens, int hidden) {
    char text[120];
    std::snprintf(text, sizeof text, "%dx%d stretch %.3f yaw %.0f lens %d hidden %d", c.desktop.width, c.desktop.height,
                  c.stretch, c.yaw, lens, hidden);
    return text;
}

// Every lens of the table, whole boards and boards with 5 to 10 corners hidden in one blob,
// from square on to 40 degrees off. Over all scenes the whole screen's mean error stays near the
// better floor's (the ratio's mean), a bent screen edge (the largest error beyond two and a half
// times the floor's) stays rare, and the predicted border error is within half and twice the
// true one in most scenes.
TEST(NearEqualFits, StretchedPicturesMapTheWholeScreenNearTheTrueLens) {
    const StretchCase cases[] = {
        {{1024, 768}, (16.0 / 9.0) / (4.0 / 3.0), 0},  {{1024, 768}, (16.0 / 9.0) / (4.0 / 3.0), 20},
        {{1024, 768}, (16.0 / 9.0) / (4.0 / 3.0), 40}, {{1024, 768}, 1.6 / (4.0 / 3.0), 5},
        {{1024, 768}, 1.6 / (4.0 / 3.0), 30},          {{1280, 720}, (4.0 / 3.0) / (16.0 / 9.0), 0},
        {{1280, 720}, (4.0 / 3.0) / (16.0 / 9.0), 25},
    };
    const int hiddenCounts[] = {0, 7};
    int scenes = 0;
    int predictedWell = 0;
    int bentEdges = 0;
    int meanMisses = 0;  // scenes whose mean exceeds 1.25 x the floor's
    int maxMisses = 0;   // scenes whose largest error exceeds 1.5 x the floor's
    double ratioSum = 0.0;
    std::printf("scene                                            ours mean/max   floor mean/max  border true/pred  grade\n");
    for (const StretchCase& c : cases) {
        for (int lens = 0; lens < 4; ++lens) {
            for (const int hidden : hiddenCounts) {
                const int h = hidden == 0 ? 0 : 5 + (lens + scenes) % 6;
                const Outcome o = AlignScene(c, lens, h, static_cast<uint64_t>(11 + scenes));
                std::printf("%-48s %6.2f / %6.2f  %6.2f / %6.2f  %6.2f / %6.2f  %d\n", Name(c, lens, h).c_str(), o.ours.mean,
                            o.ours.max, o.floor.mean, o.floor.max, o.oursBorder.mean, o.predicted, o.grade);
                ++scenes;
                ratioSum += o.ours.mean / o.floor.mean;
                if (o.ours.max > 2.5 * o.floor.max) ++bentEdges;
                if (o.ours.mean > 1.25 * o.floor.mean) ++meanMisses;
                if (o.ours.max > 1.5 * o.floor.max) ++maxMisses;
                if (o.predicted >= 0.5 * o.oursBorder.mean && o.predicted <= 2.0 * o.oursBorder.mean) ++predictedWell;
            }
        }
    }
    std::printf("per scene: %d of %d above 1.25 x the floor's mean, %d above 1.5 x its largest error\n", meanMisses,
                scenes, maxMisses);
    EXPECT_LE(ratioSum / scenes, 1.3) << "mean of ours / floor over " << scenes << " scenes";
    EXPECT_LE(bentEdges * 10, scenes) << bentEdges << " of " << scenes << " scenes bend the screen's edge";
    EXPECT_GE(predictedWell * 100, scenes * 85) << predictedWell << " of " << scenes << " predicted within 0.5 - 2 x";
}

// The nine dots of a manual alignment (3 x 3) leave six pairs when an outer line is held out, too
// few to fit beyond it: nothing beyond the corners can be told, so a near-equal candidate never
// displaces the standing choice there; a whole board is judged.
TEST(NearEqualFits, NineDotsKeepTheStandingChoice) {
    const cv::Size desktop(1024, 768);
    const std::vector<LensModel> table = LensTable4();
    test::AlignmentWorld world(desktop, table);
    world.SeeCorners(CameraAt(table[0], {desktop, 1.0, 20}), 1.0, 0.3);
    const AlignmentPairs board = CollectPairs(world.pattern, world.state.workGrid);
    PointSet nine{};
    for (const int32_t row : {0, 2, 4}) {
        for (const int32_t column : {0, 3, 6}) {
            const auto from = static_cast<std::size_t>(row * 7 + column);
            const auto to = static_cast<std::size_t>(nine.count++);
            nine.camera[to] = board.screen.camera[from];
            nine.plane[to] = board.screen.plane[from];
        }
    }
    const std::array<const PointSet*, 2> pairSets{&nine, &board.screen};
    for (const PointSet* pairs : pairSets) {
        std::array<MappingChoice, 2> candidates{};
        candidates[0] = MappingChoice{0, table[0], MappingKind::Posed, HeldOutError{}};
        candidates[0].error.count = pairs->count;
        candidates[0].error.mean = 1.0f;
        // Within the corners' noise of the standing choice and a little better on held-out error.
        candidates[1] = MappingChoice{2, table[2], MappingKind::Plane, HeldOutError{}};
        candidates[1].error.count = pairs->count;
        candidates[1].error.mean = 0.9f;
        const MappingChoice chosen = JudgeNearEqualFits(candidates.data(), 2, 0, *pairs, 1.0f);
        if (pairs == &nine) {
            EXPECT_EQ(chosen.lensIndex, 0);
            EXPECT_EQ(chosen.kind, MappingKind::Posed);
            EXPECT_LT(chosen.border, 0.0f);
        } else {
            EXPECT_GE(chosen.border, 0.0f) << "a whole board is judged beyond its corners";
        }
    }
}

// Nine dots with 0.3 px of noise put the searched display aspect up to a percent off the true
// 4 : 3 and corners left out one at a time cannot tell the two apart: the common aspect stands,
// as a percent off moves the pointer by pixels at the screen's edges.
TEST(NearEqualFits, NineDotsSettleOnTheCommonAspect) {
    const cv::Size desktop(1024, 768);
    const std::vector<LensModel> table = LensTable4();
    const test::Scene scene = test::LookAt(table[0], cv::Vec3d(720, 600, -1300), cv::Vec3d(512, 384, 0));
    int settledElsewhere = 0;
    for (int seed = 1; seed <= 30; ++seed) {
        test::AlignmentWorld world(desktop, table);
        world.SeeCorners(scene, 1.0, 0.3, static_cast<uint64_t>(seed));
        // The dots: rows 0, 2 and 4, columns 0, 3 and 6 of the board's corners.
        for (int k = 0; k < 35; ++k) {
            const int row = k / 7;
            const int column = k % 7;
            if (row % 2 != 0 || column % 3 != 0) world.state.workGrid.points[static_cast<std::size_t>(k)] = {};
        }
        world.state.workGrid.count = 9;
        world.state.manualAlignment = 1;
        world.state.minCorners = kManualMinCorners;
        AlignmentContext ctx = world.Context();
        ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << "seed " << seed;
        const float height = world.aspect.displayHeight * 4.0f / world.aspect.displayWidth;
        if (std::fabs(height - 3.0f) > 1e-3f) {
            ++settledElsewhere;
            std::printf("seed %d settled on 4 : %.3f\n", seed, height);
        }
    }
    EXPECT_EQ(settledElsewhere, 0);
}

}  // namespace
}  // namespace zp
