// Every exposure the program sets fits one frame period of the rate the camera granted; the
// gain makes up what a shortened exposure loses.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "capture/exposure_limit.h"
#include "capture/scripted_backend.h"
#include "capture/sensor_capture.h"
#include "settings/records.h"
#include "test_sinks.h"

namespace zp {
namespace {

double Milliseconds(int32_t log2Seconds) { return 1000.0 * std::exp2(log2Seconds); }

TEST(LongestExposure, IsTheLongestStepWithinOneFrame) {
    for (const int32_t fps : {1, 5, 15, 25, 30, 50, 60, 90, 120}) {
        const int32_t longest = LongestExposureFor(fps);
        const double frameMs = 1000.0 / fps;
        EXPECT_LE(Milliseconds(longest), frameMs) << fps;
        EXPECT_GT(Milliseconds(longest + 1), frameMs) << fps;  // one step more would not fit
    }
    EXPECT_EQ(LongestExposureFor(30), -5);
    EXPECT_EQ(LongestExposureFor(60), -6);
    EXPECT_EQ(LongestExposureFor(0), INT32_MAX);
}

TEST(GainForShorterExposure, AThirdOfTheRangeAStopWithinTheRange) {
    ControlEntry range;
    range.valid = 1;
    range.minimum = 0;
    range.maximum = 255;
    EXPECT_EQ(GainForShorterExposure(10, 0, range), 10);
    EXPECT_EQ(GainForShorterExposure(10, 1, range), 95);
    EXPECT_EQ(GainForShorterExposure(10, 2, range), 180);
    EXPECT_EQ(GainForShorterExposure(10, 3, range), 255);  // 265 is past the range
    range.valid = 0;
    EXPECT_EQ(GainForShorterExposure(10, 2, range), 10);
}

class ExposureAtRate : public ::testing::Test {
protected:
    // The sensor's graph at `fps` granted; the writes so far forgotten.
    void Build(int32_t fps) {
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        script.frameLimit = 0;
        for (FormatCapability& format : script.formats) format.maxFramesPerSecond = fps;
        sensor = backend.AddCamera(std::move(script));
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240));
        ASSERT_EQ(capture.FrameRate(), fps);
        sensor->ClearWrites();
    }
    std::vector<int32_t> Written(ControlId id) const {
        std::vector<int32_t> values;
        for (const auto& [control, value] : sensor->ControlWrites()) {
            if (control == id) values.push_back(value);
        }
        return values;
    }

    test::RecordingSink sink;
    ScriptedBackend backend;
    std::shared_ptr<ScriptedCamera> sensor;
    SensorCapture capture{backend};
};

// At 60 frames a second no exposure the program sets is longer than 16.7 ms: the sensor's
// settings, the alignment and tracking stages, and a sweep of the tuning control across its range
// as gain finding and the alignment do it.
TEST_F(ExposureAtRate, At60FpsNoExposureExceedsTheFrame) {
    Build(60);
    ParamRecord record;
    record.gain = 20;
    capture.ApplySensorInit(record);
    for (const StageSet& set : DefaultAlignStages()) capture.ApplyStageSet(set);
    for (const StageSet& set : DefaultThresholdStages()) capture.ApplyStageSet(set);
    const ControlEntry& range = capture.CameraTable()[kExposure];
    ASSERT_TRUE(capture.TuningIsExposure());
    for (int32_t value = range.minimum; value <= range.maximum; ++value) capture.SetTuningValue(value);
    capture.SetAutoExposure(true);
    capture.ApplyStageSet(DefaultAlignStages()[0]);

    const std::vector<int32_t> exposures = Written(ControlId::Exposure);
    ASSERT_FALSE(exposures.empty());
    for (const int32_t e : exposures) EXPECT_LE(Milliseconds(e), 1000.0 / 60) << e;
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -6);
    // The program's own view keeps what it asked for, so its sweeps step on as planned.
    EXPECT_EQ(capture.TuningCurrentValue(), DefaultAlignStages()[0].exposureTime);
}

// At 30 frames a second an exposure of -2 (250 ms) asked is cut to 31.3 ms, three steps shorter,
// and the gain rises by three thirds of its range (capped there); a short exposure later gives
// the gain back.
TEST_F(ExposureAtRate, At30FpsALongExposureIsCutAndTheGainRaised) {
    Build(30);
    ParamRecord record;
    record.gain = 10;
    capture.ApplySensorInit(record);
    ASSERT_EQ(sensor->ControlValue(ControlId::Gain), 10);

    capture.SetExposure(-4);  // 62.5 ms: one step too long
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -5);
    EXPECT_EQ(sensor->ControlValue(ControlId::Gain), 10 + 100 / 3);

    capture.SetExposure(-2);
    EXPECT_LE(Milliseconds(sensor->ControlValue(ControlId::Exposure)), 1000.0 / 30);
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -5);
    EXPECT_EQ(sensor->ControlValue(ControlId::Gain), 100);

    capture.SetExposure(-7);  // fits: asked as it is, the gain as the program set it
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -7);
    EXPECT_EQ(sensor->ControlValue(ControlId::Gain), 10);

    // A gain set while the exposure is cut short is raised at once as well.
    capture.SetExposure(-4);
    record.gain = 40;
    capture.ApplySensorInit(record);
    EXPECT_EQ(sensor->ControlValue(ControlId::Gain), 40 + 100 / 3);
}

}  // namespace
}  // namespace zp
