// The program logic with the real pen workflows on the scripted camera: what start-up puts in
// place before any workflow runs (board layout, spot finder, a stored alignment).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app_runtime.h"
#include "capture/scripted_backend.h"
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

TEST_F(PenRuntime, AGoodStoredAlignmentIsInPlaceWithoutTheSkipOption) {
    AlignmentRecord stored;
    stored.grade = kGradeGood;
    stored.lensIndex = 0;
    stored.principalPoint = {158.5f, 121.25f};
    stored.displayAspect = {16.0f, 9.0f};
    stored.screenSize = {1024, 768};
    stored.pose.translation = {-500.0f, -380.0f, 1250.0f};
    stored.pose.rotation = {0.05f, -0.03f, 0.01f};
    ASSERT_EQ(WriteAlignmentRecord(kAlignmentFileName, stored), FileResult::Ok);
    // The harness's options leave skipping the alignment off: Ctrl+G or the hot key take it.
    ASSERT_TRUE(runtime_->Start());

    const CameraModel& model = Pen().model;
    EXPECT_EQ(model.Pose().t, cv::Vec3f(-500.0f, -380.0f, 1250.0f));
    EXPECT_EQ(model.Pose().r, cv::Vec3f(0.05f, -0.03f, 0.01f));
    // The lens the pose was found with: entry 0 of the table, at the stored principal point.
    EXPECT_EQ(model.Lens().fx, 300.0f);
    EXPECT_EQ(model.Lens().cx, 158.5f);
    EXPECT_EQ(model.Lens().cy, 121.25f);
    EXPECT_EQ(Pen().aspect.displayWidth, 16.0f);
    EXPECT_EQ(Pen().aspect.displayHeight, 9.0f);
    // A plane point maps to the camera and back (within the distortion solver's bounded steps):
    // the model is usable as it stands.
    const cv::Point2f plane(400.0f, 300.0f);
    const cv::Point2f back = model.CameraToPlane(model.PlaneToCamera(plane));
    EXPECT_NEAR(back.x, plane.x, 0.25f);
    EXPECT_NEAR(back.y, plane.y, 0.25f);
}

}  // namespace
}  // namespace zp::testing
