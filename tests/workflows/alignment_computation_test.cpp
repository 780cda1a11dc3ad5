/*
 * Tests the alignment workflow on the simulated AlignmentWorld: display-aspect and desktop-scale
 * arithmetic, grading of mean errors, EvaluateAccuracy's handling of displaced, missing and
 * unasked corners, ComputeAlignment's passes and file writes, lens choice, rebuilding a stored
 * alignment for a new desktop size, saving, and the coverage check. world.Context() bundles the
 * world's model, pattern, aspect, records, lens table, state and files into an AlignmentContext;
 * the workflow functions read and update them through it, and each test then inspects the world's
 * fields. SeeCorners fills state.workGrid with the camera's view of the 35 board corners, with
 * optional noise and seed.
 */
#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <unistd.h>

#include "settings/data_files.h"
#include "tests/support/temp_folder.h"
#include "tests/workflows/alignment_fixture.h"
#include "vision/dot_grid.h"
#include "workflows/accuracy.h"
#include "workflows/screen_border.h"

namespace zp {
namespace {

using test::AlignmentWorld;

// factor is the display's aspect over the desktop's: 16:9 on 1024 x 768 gives 1.7778 / 1.3333 =
// 1.3333. A zero display side leaves factor 1 and stores the desktop size instead; a zero desktop
// leaves factor 1 but keeps the 4:3 given.
TEST(DisplayAspect, FactorFromDisplayAndDesktop) {
    struct Row {
        int w, h;
        float dw, dh;
        float factor;
        float storedW, storedH;
    };
    const Row rows[] = {
        {1024, 768, 16.0f, 9.0f, 1.3333334f, 16.0f, 9.0f},
        {1024, 768, 0.0f, 0.0f, 1.0f, 1024.0f, 768.0f},
        {1024, 768, 16.0f, 0.0f, 1.0f, 1024.0f, 768.0f},
        {1920, 1080, 4.0f, 3.0f, (4.0f / 3.0f) / (1920.0f / 1080.0f), 4.0f, 3.0f},
        {0, 0, 4.0f, 3.0f, 1.0f, 4.0f, 3.0f},
    };
    for (const Row& row : rows) {
        FixedDesktopMetrics desktop({row.w, row.h});
        DisplayAspectState state(desktop);
        // A new state holds factor 1 before any aspect is set.
        EXPECT_EQ(state.factor, 1.0f);
        state.SetDisplayAspect(row.dw, row.dh);
        EXPECT_FLOAT_EQ(state.factor, row.factor) << row.w << "x" << row.h << " " << row.dw << ":" << row.dh;
        EXPECT_EQ(state.displayWidth, row.storedW);
        EXPECT_EQ(state.displayHeight, row.storedH);
    }
    // The 16:9 case must also match exactly, not just within EXPECT_FLOAT_EQ's tolerance.
    FixedDesktopMetrics desktop({1024, 768});
    DisplayAspectState state(desktop);
    state.SetDisplayAspect(16.0f, 9.0f);
    EXPECT_EQ(state.factor, 1.3333334f);
}

TEST(DisplayAspect, RefreshScaleAndCameraSizes) {
    FixedDesktopMetrics desktop({1024, 768});
    DisplayAspectState state(desktop);
    // RefreshDesktop answers false while the size is unchanged and true after a change.
    EXPECT_FALSE(state.RefreshDesktop(desktop));
    desktop.SetDesktopSize({1280, 1024});
    EXPECT_TRUE(state.RefreshDesktop(desktop));
    // Scale is new size over old per axis: 1280 / 1024 = 1.25 and 1024 / 768 ≈ 1.333.
    EXPECT_EQ(state.DesktopScale(), cv::Point2f(1.25f, 1024.0f / 768.0f));
    // The display keeps the old desktop's shape: 1024:768 shown on 1280 x 1024 pixels.
    EXPECT_FLOAT_EQ(state.factor, (1024.0f / 768.0f) / (1280.0f / 1024.0f));
    state.SetCameraSizes(640, 480, 320, 240);
    // The ratio is the first width over the second: 640 / 320 = 2.
    EXPECT_EQ(state.cameraRatio, 2.0f);
    state.alignedDesktopWidth = 0;
    // With a zero aligned width the x scale falls back to 1.
    EXPECT_EQ(state.DesktopScale().x, 1.0f);
}

TEST(Accuracy, GradesOfMeanErrors) {
    struct Row {
        float x, y;
        int grade;
    };
    // Both means at or below 6 give 4, either above 6 up to 15 gives 3, above 15 gives 2: (6, 6)
    // is 4, (6.01, 1) is 3, (15, 15) is 3, (15.01, 2) is 2.
    const Row rows[] = {{0.0f, 0.0f, 4}, {6.0f, 6.0f, 4},   {6.01f, 1.0f, 3},   {1.0f, 6.01f, 3},
                        {15.0f, 15.0f, 3}, {15.01f, 2.0f, 2}, {3.0f, 15.5f, 2}};
    for (const Row& row : rows) {
        EXPECT_EQ(GradeForMeanError(row.x, row.y), row.grade) << row.x << " " << row.y;
    }
    AccuracyRecord failed;
    failed.grade = kGradeFailed;
    failed.meanErrorX = 1.0f;
    // A failed record scores the largest float whatever its errors, so any usable trial beats it.
    EXPECT_EQ(TrialError(failed), std::numeric_limits<float>::max());
    AccuracyRecord good;
    good.grade = kGradeGood;
    good.meanErrorX = 3.0f;
    good.meanErrorY = 4.0f;
    // Otherwise the trial error is the length of the mean error: sqrt(3² + 4²) = 5.
    EXPECT_EQ(TrialError(good), 5.0f);
}

// A world whose model is the true camera, so the evaluation sees exactly the errors planted.
class EvaluateFixture : public ::testing::Test {
protected:
    EvaluateFixture() : world({1024, 768}, {test::SensorLens()}) {
        scene = test::ObliqueCamera(test::SensorLens(), {1024, 768});
        world.model.SetLens(test::SensorLens());
        // The fixture needs SetPose to succeed for every test below.
        EXPECT_TRUE(world.model.SetPose(test::ToPose(scene)));
        // No noise, so every undisplaced corner carries zero error.
        world.SeeCorners(scene, 1.0, 0.0);
    }
    // Moves corner k's camera point to where the camera sees its node shifted by `shift`.
    void Displace(int k, cv::Point2f shift) {
        const cv::Point2f node = world.CornerScreenPoints()[static_cast<std::size_t>(k)];
        // Projecting the shifted node through the scene plants exactly a `shift`-sized screen
        // error at corner k.
        world.state.workGrid.points[static_cast<std::size_t>(k)] = test::Project(scene, {node + shift})[0];
    }
    AlignmentWorld world;
    test::Scene scene;
};

TEST_F(EvaluateFixture, FarCornerIsRejectedOutsideSearchMode) {
    // Corner 9 is 15.5 px off, corner 20 sits at the camera origin and corner 21 off the frame.
    Displace(9, {15.5f, 0.0f});
    world.state.workGrid.points[20] = {0.0f, 0.0f};
    world.state.workGrid.points[21] = {-40.0f, 50.0f};
    AlignmentContext ctx = world.Context();
    EvaluateAccuracy(ctx);
    // Outside search mode the far corner's work point is turned negative.
    EXPECT_LT(world.state.workGrid.points[9].x, 0.0f);
    EXPECT_LT(world.state.workGrid.points[9].y, 0.0f);
    EXPECT_EQ(world.record.badCorners, 2);
    EXPECT_EQ(world.record.lostCorners, 1);
    // Two of the 35 corners are left out of the collected grid, yet corner 9's error stays in:
    // 15.5 px over 33 corners gives a mean near 0.47, small enough for Good.
    EXPECT_EQ(world.state.collectedGrid.count, 33);
    EXPECT_NEAR(world.state.collectedGrid.points[9].x, 15.5, 0.05);
    // Corner 20's slot holds the -999 marker.
    EXPECT_EQ(world.state.collectedGrid.points[20], cv::Point2f(-999.0f, -999.0f));
    EXPECT_NEAR(world.record.maxError.x, 15.5, 0.05);
    EXPECT_NEAR(world.record.averageError.x, 15.5 / 33.0, 0.03);
    EXPECT_EQ(world.record.grade, kGradeGood);
}

TEST_F(EvaluateFixture, SearchModeKeepsFarCornersAndWeighsErrors) {
    Displace(9, {15.5f, 0.0f});
    // In search mode the same corner stays in the work grid and none counts as bad.
    world.state.searchMode = 1;
    AlignmentContext ctx = world.Context();
    EvaluateAccuracy(ctx);
    EXPECT_GT(world.state.workGrid.points[9].x, 0.0f);
    EXPECT_EQ(world.record.badCorners, 0);
    const float plain = world.state.collectedGrid.points[9].x;

    // The reference is the screen point the model gives for the principal point; weighting 1
    // multiplies corner 9's error by the fourth root of the node's distance from it and weighting
    // 2 divides by it, so a node 256 px away gets a weight of 4.
    const cv::Point2f ref = CameraToScreen(world.model, 1.0f, world.model.PrincipalPoint());
    const cv::Point2f node = world.CornerScreenPoints()[9];
    const double w = std::pow(cv::norm(node - ref), 0.25);
    // ctx is reused: the test relies on it seeing state changes made after Context() was called.
    world.state.errorWeighting = 1;
    EvaluateAccuracy(ctx);
    EXPECT_NEAR(world.state.collectedGrid.points[9].x, plain * w, 0.05);
    world.state.errorWeighting = 2;
    EvaluateAccuracy(ctx);
    EXPECT_NEAR(world.state.collectedGrid.points[9].x, plain / w, 0.01);

    // Every corner far off still grades Good while searching: only the errors are compared.
    for (int k = 0; k < 35; ++k) {
        // Every corner 50 px off, (40, 30): searching still grades Good, while plain evaluation
        // grades Bad with both means above 15.
        Displace(k, {40.0f, 30.0f});
    }
    EvaluateAccuracy(ctx);
    EXPECT_EQ(world.record.grade, kGradeGood);
    world.state.searchMode = 0;
    world.state.errorWeighting = 0;
    EvaluateAccuracy(ctx);
    EXPECT_EQ(world.record.grade, kGradeBad);
}

TEST_F(EvaluateFixture, ManualAlignmentDoesNotCountUnaskedPositionsAsLost) {
    const CornerGrid all = world.state.workGrid;
    world.state.workGrid = CornerGrid{};
    // Only the kDotOrder positions are filled, 9 of them by the counts below.
    for (int d : kDotOrder) {
        world.state.workGrid.points[static_cast<std::size_t>(d)] = all.points[static_cast<std::size_t>(d)];
    }
    world.state.manualAlignment = 1;
    AlignmentContext ctx = world.Context();
    EvaluateAccuracy(ctx);
    // Manual alignment counts only the asked positions; without it the other 26 of 35 are lost.
    EXPECT_EQ(world.record.lostCorners, 0);
    EXPECT_EQ(world.state.collectedGrid.count, 9);
    world.state.manualAlignment = 0;
    EvaluateAccuracy(ctx);
    EXPECT_EQ(world.record.lostCorners, 26);
}

TEST_F(EvaluateFixture, NoValidCornerFails) {
    // A default grid has no valid corner: all 35 are lost and both error points read -1.
    world.state.workGrid = CornerGrid{};
    AlignmentContext ctx = world.Context();
    EvaluateAccuracy(ctx);
    EXPECT_EQ(world.record.grade, kGradeFailed);
    EXPECT_EQ(world.record.averageError, cv::Point2f(-1.0f, -1.0f));
    EXPECT_EQ(world.record.maxError, cv::Point2f(-1.0f, -1.0f));
    EXPECT_EQ(world.record.lostCorners, 35);
}

class ComputeFixture : public ::testing::Test {
protected:
    ComputeFixture() : world({1024, 768}, {test::SensorLens()}) {
        // 0.2 px of corner noise, a run the tests below expect to finish Good.
        world.SeeCorners(test::ObliqueCamera(test::SensorLens(), {1024, 768}), 1.0, 0.2);
    }
    AlignmentWorld world;
};

TEST_F(ComputeFixture, TooFewCornersFailWithLosingCorners) {
    // 16 corners are too few: the computation fails with the losing-corners message and writes no
    // file.
    world.state.workGrid.count = 16;
    AlignmentContext ctx = world.Context();
    EXPECT_EQ(ComputeAlignment(ctx), kStepFailed);
    EXPECT_EQ(world.state.lastMessageId, kMsgLosingCorners);
    EXPECT_EQ(world.record.grade, kGradeFailed);
    EXPECT_EQ(world.files.aspectWrites + world.files.alignmentWrites, 0);
}

TEST_F(ComputeFixture, Reserve3ChoosesTheSearchPasses) {
    struct Row {
        int reserve3, aspectWrites, lastWeighting;
    };
    // Two aspect writes a pass, and one more when the found aspect settles on the common 4:3.
    const Row rows[] = {{0, 3, 0}, {1, 3, 1}, {2, 3, 2}, {3, 7, 2}, {7, 7, 2}};
    // The computation rewrites the work grid, so each row restores the seen corners first.
    const CornerGrid seen = world.state.workGrid;
    for (const Row& row : rows) {
        // A fresh recorder so the write counts start at zero.
        world.files = test::RecordingFiles{};
        world.state.workGrid = seen;
        world.reserve3 = row.reserve3;
        AlignmentContext ctx = world.Context();
        EXPECT_EQ(ComputeAlignment(ctx), kStepFinished) << row.reserve3;
        EXPECT_EQ(world.files.aspectWrites, row.aspectWrites) << row.reserve3;
        EXPECT_EQ(world.state.errorWeighting, row.lastWeighting) << row.reserve3;
        // Search mode is off again once the computation returns.
        EXPECT_EQ(world.state.searchMode, 0);
        EXPECT_EQ(world.record.grade, kGradeGood);
        EXPECT_EQ(world.record.principalPoint, world.model.PrincipalPoint());
    }
}

TEST_F(ComputeFixture, StoredAspectIsAppliedWithoutAutoDetect) {
    // The third field is autoDetect, here off, so the stored 16:10 is applied as it stands.
    world.aspectRecord = {16.0f, 10.0f, 0};
    AlignmentContext ctx = world.Context();
    ComputeAlignment(ctx);
    EXPECT_EQ(world.files.aspectWrites, 0);
    // Saved with the alignment when it is saved; the computation itself writes no record.
    EXPECT_EQ(world.files.alignmentWrites, 0);
    EXPECT_EQ(world.record.displayAspect, cv::Point2f(16.0f, 10.0f));
    EXPECT_EQ(world.aspect.displayWidth, 16.0f);
    // 1.6 / 1.3333 = 1.2.
    EXPECT_FLOAT_EQ(world.aspect.factor, 1.6f / (1024.0f / 768.0f));
}

// Only a finished alignment is saved: a computation never writes the alignment record, so one
// that fails leaves the file as it was (the searches' own grade is Good whatever the errors).
TEST_F(ComputeFixture, AFailedAlignmentLeavesTheRecordFileAlone) {
    struct Row {
        int32_t autoDetect;
        double noise;  // camera pixels
        int32_t result;
    };
    // 12 px of noise fails with auto detect off or on, and no row writes the alignment record.
    const Row rows[] = {{0, 0.2, kStepFinished}, {0, 12.0, kStepFailed}, {1, 12.0, kStepFailed}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "auto detect " << row.autoDetect << ", noise " << row.noise);
        world.files = test::RecordingFiles{};
        world.aspectRecord = {4.0f, 3.0f, row.autoDetect};
        // Seed 3 keeps the noise the same on every run.
        world.SeeCorners(test::ObliqueCamera(test::SensorLens(), {1024, 768}), 1.0, row.noise, 3);
        AlignmentContext ctx = world.Context();
        EXPECT_EQ(ComputeAlignment(ctx), row.result);
        EXPECT_EQ(world.files.alignmentWrites, 0);
        if (row.result == kStepFailed) {
            EXPECT_LT(world.record.grade, kGradeCoarse);
        }
    }
}

TEST(ChooseLens, SelectionByTableSize) {
    const LensModel truth = test::SensorLens();
    LensModel other = truth;
    other.fx *= 1.3f;
    other.fy *= 1.3f;
    // A default LensModel, expected to lose to the true lens.
    LensModel unusable;
    struct Row {
        std::vector<LensModel> table;
        int selected;
    };
    const Row rows[] = {
        {{}, -1},                    // no record: the model keeps its lens
        {{other}, 0},                // one record: chosen without a trial
        {{truth, truth}, 0},         // equal errors: the first stays
        {{other, truth, other}, 1},  // the best fit wins
        {{unusable, truth}, 1},
    };
    for (const Row& row : rows) {
        AlignmentWorld world({1024, 768}, row.table);
        world.SeeCorners(test::ObliqueCamera(truth, {1024, 768}), 1.0, 0.0);
        LensModel kept = truth;
        // cx 150 marks the model's starting lens, so the no-record row can show it is kept.
        kept.cx = 150.0f;
        world.model.SetLens(kept);
        world.state.searchMode = 1;
        AlignmentContext ctx = world.Context();
        ChooseLens(ctx);
        EXPECT_EQ(world.lenses.selected, row.selected) << row.table.size();
        if (row.selected < 0) {
            EXPECT_EQ(world.model.Lens().cx, 150.0f);
        } else {
            const LensRecord& chosen = world.lenses.entries[static_cast<std::size_t>(row.selected)];
            EXPECT_EQ(world.model.Lens().fx, chosen.fx);
            // The chosen record's principal point and first distortion term are copied into the
            // state as well as the model.
            EXPECT_EQ(world.state.selectedPrincipalPoint, cv::Point2f(chosen.cx, chosen.cy));
            EXPECT_EQ(world.state.selectedDistortion[0], chosen.k1);
        }
    }
}

TEST(RebuildForDisplay, PairCountsChooseTheLensModel) {
    struct Row {
        int pairs;
        int result;
        int fewPoints;
    };
    // 5 pairs give 0 and leave fewPointsModel untouched; 6 to 9 give 5 with the reduced model,
    // whose p2 is 0; 10 or more give 5 with the full lens, p2 kept.
    const Row rows[] = {{5, 0, -1}, {6, 5, 1}, {9, 5, 1}, {10, 5, 0}, {35, 5, 0}};
    const LensModel truth = test::SensorLens();
    for (const Row& row : rows) {
        AlignmentWorld world({1024, 768}, {truth});
        world.SeeCorners(test::ObliqueCamera(truth, {1024, 768}), 1.0, 0.0);
        AlignmentContext ctx = world.Context();
        SelectLensRecord(ctx, 0);
        // Reset so each row can show whether the call wrote it.
        world.state.fewPointsModel = -1;
        PointSet all = BuildPointSet(world.pattern, world.state.workGrid, 1.0f);
        // Spread the pairs over the board: every fourth corner first.
        PointSet stored{};
        for (int k = 0; k < row.pairs; ++k) {
            // k 0..34 visits every corner once: 0, 4, ..., 32, then 36 % 35 = 1, 5, ...
            const auto from = static_cast<std::size_t>((k * 4) % 35);  // 4 and 35 are coprime
            stored.camera[static_cast<std::size_t>(k)] = all.camera[from];
            stored.plane[static_cast<std::size_t>(k)] = all.plane[from];
        }
        stored.count = row.pairs;
        EXPECT_EQ(RebuildForDisplay(ctx, stored), row.result) << row.pairs;
        EXPECT_EQ(world.state.fewPointsModel, row.fewPoints) << row.pairs;
        if (row.fewPoints == 1) {
            EXPECT_EQ(world.model.Lens().p2, 0.0f);
        } else if (row.fewPoints == 0) {
            EXPECT_EQ(world.model.Lens().p2, truth.p2);
        }
    }
}

// A stored plane mapping is kept with an all-zero pose; either mapping follows the new size.
TEST(RebuildForDisplay, FollowsADesktopResolutionChange) {
    const LensModel truth = test::SensorLens();
    for (const bool plane : {false, true}) {
        AlignmentWorld world({1024, 768}, {truth});
        const test::Scene scene = test::ObliqueCamera(truth, {1024, 768});
        world.SeeCorners(scene, 1.0, 0.0);
        AlignmentContext ctx = world.Context();
        SelectLensRecord(ctx, 0);
        const PointSet stored = BuildPointSet(world.pattern, world.state.workGrid, 1.0f);
        // plane true stores an all-zero pose.
        world.record.pose = plane ? StoredPose{} : StoredPose{cv::Vec3f(scene.tvec), cv::Vec3f(scene.rvec)};
        // Same screen, now driven at 1280 x 960: a pixel is 0.8 of the old one.
        world.desktop.SetDesktopSize({1280, 960});
        // The aspect must see the new desktop before the rebuild so the mapping uses 1280 x 960.
        world.aspect.RefreshDesktop(world.desktop);
        ASSERT_EQ(RebuildForDisplay(ctx, stored), kStepFinished);
        // An all-zero pose switches plane mapping on; a stored pose leaves it off.
        EXPECT_EQ(world.model.PlaneMapping(), plane);
        EXPECT_EQ(world.record.pose.translation, world.model.Pose().t);
        EXPECT_EQ(IsZeroPose(world.model.Pose()), plane);
        const cv::Point2f oldScreen(700.0f, 300.0f);
        const cv::Point2f camera = test::Project(scene, {oldScreen})[0];
        const cv::Point2f mapped = CameraToScreen(world.model, world.aspect.EffectiveFactor(), camera);
        // The same spot in new pixels: 700 x 1.25 = 875 and 300 x 1.25 = 375.
        EXPECT_NEAR(mapped.x, 700.0 * 1.25, 0.5) << plane;
        EXPECT_NEAR(mapped.y, 300.0 * 1.25, 0.5) << plane;
    }
}

TEST_F(ComputeFixture, SaveAlignmentWritesTheRecord) {
    AlignmentContext ctx = world.Context();
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished);
    // The save goes to a scratch folder.
    const test::TempFolder scratch("zp_save_alignment");
    const std::filesystem::path& folder = scratch.Path();
    FolderAlignmentFiles files(folder);
    // A second context, writing through folder-backed files instead of the recording ones.
    AlignmentContext saving{world.model, world.pattern, world.aspect, world.aspectRecord,
                            world.record, world.lenses,  world.state,  files, 0};
    ASSERT_TRUE(SaveAlignment(saving));
    AlignmentRecord read{};
    // Read back from the file SaveAlignment wrote.
    ASSERT_EQ(ReadAlignmentRecord(folder / kAlignmentFileName, read), FileResult::Ok);
    EXPECT_EQ(read.grade, kGradeGood);
    EXPECT_EQ(read.screenSize, cv::Size(1024, 768));
    EXPECT_EQ(read.displayAspect, cv::Point2f(world.aspect.displayWidth, world.aspect.displayHeight));
    EXPECT_EQ(read.principalPoint, world.model.PrincipalPoint());
    EXPECT_EQ(read.pose.rotation, world.model.Pose().r);
    EXPECT_EQ(read.lensIndex, 0);
    EXPECT_EQ(read.pointSet.count, 35);
    // The stored plane points are the drawn nodes, without the aspect factor.
    EXPECT_EQ(read.pointSet.plane[0], cv::Point3f(137.0f, 193.0f, 0.0f));
    EXPECT_EQ(read.averageError, world.record.averageError);
}

TEST(Coverage, BorderPointsAndPolygon) {
    const LensModel truth = test::SensorLens();
    const cv::Size desktop(1024, 768);
    AlignmentWorld world(desktop, {truth});
    const test::Scene wide = test::ObliqueCamera(truth, desktop);
    world.model.SetLens(truth);
    ASSERT_TRUE(world.model.SetPose(test::ToPose(wide)));

    // With margin 20 the expected points lie 20 px beyond the sides and 10 px beyond the top and
    // bottom.
    const auto border = ScreenBorderPoints(world.model, 1024, 768, 1.0f, 20);
    // L -20, R 1044, T -10, B 778; halves 512 and 384, quarters 246, 778, 187 and 581.
    const std::vector<cv::Point2f> plane{{-20, -10}, {246, -10}, {512, -10}, {778, -10}, {1044, 778}, {-20, 384}};
    const std::vector<cv::Point2f> expected = test::Project(wide, plane);
    // The tested indices fit four steps per side, clockwise from the top-left: 0..3 along the top,
    // 8 the bottom-right, 14 halfway up the left.
    const int index[] = {0, 1, 2, 3, 8, 14};
    for (std::size_t k = 0; k < plane.size(); ++k) {
        const cv::Point p = border[static_cast<std::size_t>(index[k])];
        EXPECT_NEAR(p.x, expected[k].x, 1.0) << k;
        EXPECT_NEAR(p.y, expected[k].y, 1.0) << k;
    }
    // Seen whole from the oblique camera, the check answers 0.
    EXPECT_EQ(CheckCoverage(world.model, world.aspect).result, 0);

    // Closer in: the screen's edges fall outside the frame.
    const test::Scene close = test::LookAt(truth, cv::Vec3d(512, 384, -500), cv::Vec3d(512, 384, 0));
    ASSERT_TRUE(world.model.SetPose(test::ToPose(close)));
    const CoverageCheck check = CheckCoverage(world.model, world.aspect);
    // 1 means the screen overruns the frame; polygon points 0, 4, 8 and 12 then land on the 320 x
    // 240 frame's corners within 1.5 px.
    ASSERT_EQ(check.result, 1);
    const std::vector<cv::Point2f> corners{cv::Point2f(check.polygon[0]), cv::Point2f(check.polygon[4]),
                                           cv::Point2f(check.polygon[8]), cv::Point2f(check.polygon[12])};
    const std::vector<cv::Point2f> seen = test::Project(close, corners);
    const cv::Point2f frame[] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(seen[k].x, frame[k].x, 1.5) << k;
        EXPECT_NEAR(seen[k].y, frame[k].y, 1.5) << k;
    }
}

TEST(Coverage, FrameGrownByOnePixel) {
    struct Row {
        cv::Point p;
        bool inside;
    };
    // Accepted from -1 to 320 across and -1 to 240 down: (-1, -1) and (320, 240) are in, while
    // 321, 241 or -2 are out.
    const Row rows[] = {{{-1, -1}, true}, {{320, 240}, true}, {{321, 100}, false}, {{100, 241}, false},
                        {{-2, 5}, false}, {{5, -2}, false},   {{0, 0}, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(IsInsideCoverageFrame(row.p, 320, 240), row.inside) << row.p;
    }
}

}  // namespace
}  // namespace zp
