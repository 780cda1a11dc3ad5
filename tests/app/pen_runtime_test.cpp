// The program logic with the real pen workflows on the scripted camera: what start-up puts in
// place before any workflow runs (board layout, spot finder, a stored alignment).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "app/app_runtime.h"
#include "capture/scripted_backend.h"
#include "app/window_messages.h"
#include "tests/app/app_harness.h"
#include "tests/support/present_sensor.h"
#include "workflows/pen_workflows.h"

namespace zp::testing {
namespace {

namespace fs = std::filesystem;

class PenRuntime : public AppHarness {
protected:
    void SetUp() override {
        AppHarness::SetUp();
        const DriverSetupPaths paths = test::PresentSensorPaths(folder_);

        auto backend = std::make_unique<ScriptedBackend>();
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        script.frame.assign(320 * 240 * 3, 40);
        script.frameInterval = std::chrono::microseconds(2000);
        backend->AddCamera(script);
        runtime_ = std::make_unique<AppRuntime>(desktop_, std::move(backend), paths, WithPenWorkflows{});
    }
    void TearDown() override {
        runtime_.reset();
        AppHarness::TearDown();
    }

    WorkflowContext& Pen() { return runtime_->Pen()->Context(); }

    // Delivers posted messages until the application waits in auto alignment (two seconds).
    bool PumpToAutoAlignment() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            for (const FakeDesktop::Posted& p : desktop_.TakePosted()) {
                runtime_->Procedure().Handle(p.message, p.wParam, p.lParam);
            }
            if (runtime_->App().Modes().mode.Load() == ModeAutoAlign) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<AppRuntime> runtime_;
};

TEST_F(PenRuntime, TheLayoutRecordPlacesTheBoardFromStartUpOn) {
    ASSERT_EQ(WriteBoardLayoutRecord(kBoardLayoutFileName, BoardLayoutRecord{10, 5, 60, 60, 0}), FileResult::Ok);
    ASSERT_TRUE(runtime_->Start());
    // Work area 1024 x 738, menu and caption 19, border 1, text line 16: the band above the
    // board ends at 10 + 19 + 32 + 19 + 1 + 6 = 87, the board area at 728 - 38 = 690. Cells
    // 1004 / 8 = 125 by 603 / 6 = 100, at 60 %: 75 x 60. The 600 x 360 board centred at
    // (512, 388) starts at (212, 208), moved by 10 % of 1024 and 5 % of 738: (314, 244).
    const AlignmentPattern& pattern = Pen().pattern;
    EXPECT_EQ(pattern.NodePosition(0, 0), cv::Point(314, 244));
    EXPECT_EQ(pattern.NodePosition(1, 1), cv::Point(389, 304));
    EXPECT_EQ(pattern.NodePosition(8, 6), cv::Point(914, 604));

    // The alignment's own layout keeps the record's values.
    ASSERT_TRUE(PumpToAutoAlignment());
    EXPECT_EQ(pattern.NodePosition(1, 1), cv::Point(389, 304));
}

TEST_F(PenRuntime, TheSpotFinderHasTheFrameSizeBeforeAnyWorkflowSizesIt) {
    ASSERT_TRUE(runtime_->Start());
    ASSERT_TRUE(PumpToAutoAlignment());
    // The auto alignment's bright-region search is bounded by these in a fresh session.
    EXPECT_EQ(Pen().finder.width, 320);
    EXPECT_EQ(Pen().finder.height, 240);
}

// A stored alignment as the program writes it: 35 corners seen by a camera that OpenCV projects
// (the harness's lens table entry 0 at the stored principal point), a 16:9 picture on the
// 1024 x 768 desktop, and the pose of that camera, or the all-zero pose of a plane mapping.
AlignmentRecord StoredAlignment(bool planeMapping) {
    AlignmentRecord stored;
    stored.grade = kGradeGood;
    stored.lensIndex = 0;
    stored.principalPoint = {158.5f, 121.25f};
    stored.displayAspect = {16.0f, 9.0f};
    stored.screenSize = {1024, 768};
    const cv::Vec3d t(-680.0, -384.0, 1400.0);
    const cv::Vec3d r(0.05, -0.03, 0.01);
    if (!planeMapping) {
        stored.pose.translation = cv::Vec3f(t);
        stored.pose.rotation = cv::Vec3f(r);
    }
    const double factor = (16.0 / 9.0) / (1024.0 / 768.0);
    std::vector<cv::Point3d> plane;
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 7; ++i) plane.emplace_back(128.0 * i * factor, 128.0 * j, 0.0);
    }
    const cv::Matx33d k(300, 0, 158.5, 0, 300, 121.25, 0, 0, 1);
    std::vector<cv::Point2d> camera;
    cv::projectPoints(plane, r, t, k, std::vector<double>{-0.1, 0.01, 0.0, 0.0}, camera);
    for (std::size_t n = 0; n < plane.size(); ++n) {
        stored.pointSet.camera[n] = cv::Point2f(camera[n]);
        stored.pointSet.plane[n] = cv::Point3f(static_cast<float>(plane[n].x / factor), static_cast<float>(plane[n].y), 0.0f);
    }
    stored.pointSet.count = static_cast<int32_t>(plane.size());
    return stored;
}

// The harness's options leave skipping the alignment off: Ctrl+G or the hot key take the stored
// alignment, which start-up has put in place, whichever mapping it chose.
class PenRuntimeStored : public PenRuntime, public ::testing::WithParamInterface<bool> {};

TEST_P(PenRuntimeStored, AGoodStoredAlignmentIsInPlaceWithoutTheSkipOption) {
    const bool planeMapping = GetParam();
    const AlignmentRecord stored = StoredAlignment(planeMapping);
    ASSERT_EQ(WriteAlignmentRecord(kAlignmentFileName, stored), FileResult::Ok);
    ASSERT_TRUE(runtime_->Start());

    const CameraModel& model = Pen().model;
    EXPECT_EQ(model.PlaneMapping(), planeMapping);
    // The lens the alignment used: entry 0 of the table, at the stored principal point.
    EXPECT_EQ(model.Lens().fx, 300.0f);
    EXPECT_EQ(model.Lens().cx, 158.5f);
    EXPECT_EQ(model.Lens().cy, 121.25f);
    EXPECT_EQ(Pen().aspect.displayWidth, 16.0f);
    EXPECT_EQ(Pen().aspect.displayHeight, 9.0f);
    // Every stored corner maps to where it was drawn, within what the lens solver's stopping
    // rule leaves (1e-4 in normalised units: 0.03 camera pixels, some 0.15 screen pixels here).
    const float factor = Pen().aspect.EffectiveFactor();
    for (int32_t n = 0; n < stored.pointSet.count; ++n) {
        const auto slot = static_cast<std::size_t>(n);
        const cv::Point2f plane = model.CameraToPlane(stored.pointSet.camera[slot]);
        EXPECT_NEAR(plane.x / factor, stored.pointSet.plane[slot].x, 0.25f) << n;
        EXPECT_NEAR(plane.y, stored.pointSet.plane[slot].y, 0.25f) << n;
    }
    if (!planeMapping) {
        EXPECT_NEAR(model.Pose().t[2], 1400.0f, 1.0f);
    }

    // "Show System Aspect" tells the aspect in use, the stored alignment's, not the display-aspect
    // file's default (the desktop's own size).
    runtime_->Procedure().Handle(WM_COMMAND, CmdSystemAspect, 0);
    const auto boxes = desktop_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("16.0000 x 9.0000"), std::string::npos) << boxes.back().text;
}

INSTANTIATE_TEST_SUITE_P(BothMappings, PenRuntimeStored, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "plane" : "posed"; });

}  // namespace
}  // namespace zp::testing
