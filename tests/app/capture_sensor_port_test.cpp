// The shell's sensor port: a reset of the frame-rate measurement asked for on the main thread
// takes effect at the next frame, on the capture thread where the monitor lives.
#include <gtest/gtest.h>

#include <vector>

#include "app/capture_sensor_port.h"
#include "capture/scripted_backend.h"
#include "tests/support/fake_desktop.h"

namespace zp::testing {
namespace {

class SilentMessages final : public CaptureMessages {
public:
    void ShowSystemError(int32_t) override {}
    void ShowFatal(int32_t) override {}
    void ShowInternalError() override {}
    bool AskYesNo(int32_t) override { return false; }
    void ShowNumbered(int32_t, MessageIcon) override {}
};

class ResponseMeasurement : public ::testing::Test {
protected:
    // Frames at `fps` for `seconds` of the fake clock; the verdicts given on the way.
    std::vector<int32_t> Frames(double fps, double seconds) {
        std::vector<int32_t> verdicts;
        const double start = now_;
        const int count = static_cast<int>(fps * seconds);
        for (int i = 1; i <= count; ++i) {
            now_ = start + i / fps;
            if (const int32_t verdict = port_.TickResponseMonitor(); verdict != 0) verdicts.push_back(verdict);
        }
        return verdicts;
    }

    double now_ = 0.0;
    ScriptedBackend backend_;
    FakeDesktop desktop_;
    ParamRecord param_;
    SilentMessages messages_;
    CaptureSensorPort port_{backend_, desktop_, param_, messages_, DriverSetupPaths{}, [this] { return now_; }};
};

TEST_F(ResponseMeasurement, TrackingsFirstVerdictCountsOnlyItsOwnFrames) {
    // An alignment at 10 frames a second for ten and a half seconds: ten slow windows, one
    // short of a verdict.
    EXPECT_TRUE(Frames(10.0, 10.5).empty());
    port_.ResetResponseMonitor();  // tracking starts
    // At 30 frames a second the first verdict comes after eleven windows of tracking, and it
    // is "normal": the slow windows before the start are not in it.
    EXPECT_EQ(Frames(30.0, 12.5), (std::vector<int32_t>{ResponseMonitor::kNormal}));
}

TEST_F(ResponseMeasurement, WithoutAResetTheWindowsCarryOn) {
    // The same frames without a start in between: the eleventh window ends the count with the
    // ten slow ones in it.
    EXPECT_TRUE(Frames(10.0, 10.5).empty());
    const std::vector<int32_t> verdicts = Frames(30.0, 12.5);
    ASSERT_FALSE(verdicts.empty());
    EXPECT_EQ(verdicts.front(), ResponseMonitor::kSlow);
}

}  // namespace
}  // namespace zp::testing
