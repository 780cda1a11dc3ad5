// The sensor's image properties, camera controls and extension unit.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "capture/scripted_backend.h"
#include "capture/sensor_capture.h"
#include "test_sinks.h"

namespace zp {
namespace {

using Writes = std::vector<std::pair<ControlId, int32_t>>;

// Control tests build with no target; only the sink is passed.
class ControlFixture : public ::testing::Test {
protected:
    // Writes made during the build are cleared, so each test sees only its own control writes.
    void Build(ScriptedCameraScript script = ScriptedBackend::SensorScript()) {
        script.frameLimit = 0;  // controls only; no frames needed
        sensor = backend.AddCamera(std::move(script));
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240));
        sensor->ClearWrites();
    }

    test::RecordingSink sink;
    ScriptedBackend backend;
    std::shared_ptr<ScriptedCamera> sensor;
    SensorCapture capture{backend};
};

// Values come from SensorScript's ranges. Image properties are reset to their minimum (gamma's is
// 100), camera controls to their default, and the exposure mode is left at 0.
TEST_F(ControlFixture, BuildReadsRangesAndResets) {
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.frameLimit = 0;
    sensor = backend.AddCamera(script);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240));
    const ControlEntry& brightness = capture.ImageTable()[kBrightness];
    EXPECT_EQ(brightness.valid, 1);
    EXPECT_EQ(brightness.minimum, -64);
    EXPECT_EQ(brightness.maximum, 64);
    EXPECT_EQ(brightness.current, -64);  // image properties reset to their minimum
    EXPECT_EQ(sensor->ControlValue(ControlId::Gamma), 100);
    EXPECT_EQ(capture.ImageTable()[kHue].id, kHue);
    EXPECT_EQ(capture.ImageTable()[kColorEnable].valid, 0);  // the camera lacks it
    const ControlEntry& exposure = capture.CameraTable()[kExposure];
    EXPECT_EQ(exposure.valid, 1);
    EXPECT_EQ(exposure.current, -5);  // camera controls reset to their default
    EXPECT_EQ(sensor->ControlValue(ControlId::ExposureMode), 0);
    EXPECT_EQ(capture.CameraTable()[kPan].valid, 0);
}

// One brightness write scenario: the value written first, the value under test, the expected
// result, the stored current value and whether a write reached the camera.
struct ClampCase {
    const char* name;
    int32_t before;  // brightness written first (range -64 ... 64)
    int32_t value;
    bool result;
    int32_t current;
    bool written;
};

class Clamping : public ControlFixture, public ::testing::WithParamInterface<ClampCase> {};

// An out-of-range value clamps to the bound. If that equals current, nothing is written and the
// call returns false. An in-range value is written even when unchanged. Example: with current 10,
// -100 clamps to -64 and is written; with current 64, 1000 clamps to 64 and is refused.
TEST_P(Clamping, TakesInRangeValuesAndTheBoundOtherwise) {
    const ClampCase& c = GetParam();
    Build();
    ASSERT_TRUE(capture.SetBrightness(c.before) || c.before == -64);
    sensor->ClearWrites();
    EXPECT_EQ(capture.SetBrightness(c.value), c.result);
    EXPECT_EQ(capture.ImageTable()[kBrightness].current, c.current);
    const Writes writes = sensor->ControlWrites();
    if (c.written) {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], std::make_pair(ControlId::Brightness, c.current));
    } else {
        EXPECT_TRUE(writes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clamping,
    ::testing::Values(ClampCase{"Inside", 0, 20, true, 20, true},
                      ClampCase{"AtMinimum", 0, -64, true, -64, true},
                      ClampCase{"SameValueInsideIsWritten", 20, 20, true, 20, true},
                      ClampCase{"BelowWhileAboveMinimum", 10, -100, true, -64, true},
                      ClampCase{"BelowRightAfterReset", -64, -100, false, -64, false},
                      ClampCase{"AboveWhileBelowMaximum", 0, 1000, true, 64, true},
                      ClampCase{"AboveAtMaximum", 64, 1000, false, 64, false}),
    [](const ::testing::TestParamInfo<ClampCase>& p) { return std::string(p.param.name); });

// An entry the camera lacks and indices outside the tables (-1 and 10 for image properties, 7 for
// camera controls) are all refused before any write.
TEST_F(ControlFixture, InvalidEntriesAndBadIdsWriteNothing) {
    Build();
    EXPECT_FALSE(capture.SetImageProperty(kColorEnable, 1));
    EXPECT_FALSE(capture.SetImageProperty(-1, 1));
    EXPECT_FALSE(capture.SetImageProperty(10, 1));
    EXPECT_FALSE(capture.SetCameraControl(kPan, 1));
    EXPECT_FALSE(capture.SetCameraControl(7, 1));
    EXPECT_TRUE(sensor->ControlWrites().empty());
}

struct FrequencyCase {
    int32_t given;
    int32_t sent;
};

class Frequency : public ControlFixture, public ::testing::WithParamInterface<FrequencyCase> {};

// Hertz values go to extension selector 2: 50 becomes 1 and 60 becomes 2. Every other number is
// sent as given, including 55.
TEST_P(Frequency, HertzMapToCodesOtherNumbersPass) {
    Build();
    EXPECT_TRUE(capture.SetPowerLineFrequency(GetParam().given));
    const auto writes = sensor->ExtensionWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, 2);  // extension control 1
    EXPECT_EQ(writes[0].second, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, Frequency,
                         ::testing::Values(FrequencyCase{50, 1}, FrequencyCase{60, 2}, FrequencyCase{0, 0},
                                           FrequencyCase{1, 1}, FrequencyCase{2, 2}, FrequencyCase{55, 55}));

// Without the vendor's frequency control the standard anti-flicker control takes the setting;
// a camera with neither says no.
struct FallbackCase {
    const char* what;
    bool standardControl;
    int32_t given;
    bool accepted;
    int32_t sent;
};

class FrequencyFallback : public ControlFixture, public ::testing::WithParamInterface<FallbackCase> {};

// With extension 2 removed, the standard control takes 50 as 1, 60 as 2 and 0 as 0, and refuses
// 55. Either way the vendor's extension constant still writes selector 1.
TEST_P(FrequencyFallback, TakesTheStandardControlWithoutTheVendorsUnit) {
    const FallbackCase& c = GetParam();
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.extension.erase(2);
    if (!c.standardControl) script.controls.erase(ControlId::PowerLineFrequency);
    Build(script);
    EXPECT_EQ(capture.SetPowerLineFrequency(c.given), c.accepted);
    std::vector<std::pair<ControlId, int32_t>> expected;
    if (c.accepted) expected.push_back({ControlId::PowerLineFrequency, c.sent});
    EXPECT_EQ(sensor->ControlWrites(), expected);
    EXPECT_TRUE(sensor->ExtensionWrites().empty());
    EXPECT_TRUE(capture.SetExtensionConstant(1));
    EXPECT_EQ(sensor->ExtensionValue(1), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrequencyFallback,
                         ::testing::Values(FallbackCase{"Hz50", true, 50, true, 1},
                                           FallbackCase{"Hz60", true, 60, true, 2},
                                           FallbackCase{"Off", true, 0, true, 0},
                                           FallbackCase{"OutsideTheStandardCodes", true, 55, false, -1},
                                           FallbackCase{"NoStandardControl", false, 50, false, -1}),
                         [](const auto& test) { return std::string(test.param.what); });

// Without a queryable range, exposure is not the tuning control. The value is written as given
// with no clamp, the mode is set to 0, and the table records it.
TEST_F(ControlFixture, ExposureWithoutReadableRangeGoesDirectUnclamped) {
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.controls[ControlId::Exposure].queryable = false;
    Build(script);
    EXPECT_FALSE(capture.TuningIsExposure());
    EXPECT_TRUE(capture.SetExposure(-20));
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -20);
    EXPECT_EQ(sensor->ControlValue(ControlId::ExposureMode), 0);
    EXPECT_EQ(capture.CameraTable()[kExposure].current, -20);
}

// Sets the exposure to -13 first, so clamping -15 gives an unchanged value.
TEST_F(ControlFixture, ExposureClampedToCurrentTriesTheRawValueDirectly) {
    Build();
    ASSERT_TRUE(capture.SetExposure(-13));  // the minimum
    sensor->ClearWrites();
    EXPECT_TRUE(capture.SetExposure(-15));  // clamps to -13, unchanged: direct with -15
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -15);
    EXPECT_EQ(capture.CameraTable()[kExposure].current, -15);
}

// With no exposure control, brightness becomes the tuning control and starts from its minimum,
// -64.
TEST_F(ControlFixture, ExposureWithoutAnyPathFails) {
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.controls.erase(ControlId::Exposure);
    Build(script);
    EXPECT_FALSE(capture.SetExposure(-5));
    // Brightness becomes the tuning control.
    EXPECT_FALSE(capture.TuningIsExposure());
    EXPECT_EQ(capture.TuningStartValue(), -64);
    EXPECT_TRUE(capture.SetTuningValue(7));
    EXPECT_EQ(capture.TuningCurrentValue(), 7);
}

// With exposure's range known, tuning starts at the exposure minimum, -13, and tuning writes go to
// the exposure control.
TEST_F(ControlFixture, TuningUsesExposureWhenItsRangeIsKnown) {
    Build();
    EXPECT_TRUE(capture.TuningIsExposure());
    EXPECT_EQ(capture.TuningStartValue(), -13);
    EXPECT_TRUE(capture.SetTuningValue(-7));
    EXPECT_EQ(capture.TuningCurrentValue(), -7);
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -7);
}

// Each exposure write also writes the mode: 1 while the auto flag is set, 0 while it is clear.
TEST_F(ControlFixture, AutoExposureFlagChoosesTheMode) {
    Build();
    capture.SetAutoExposure(true);
    EXPECT_TRUE(capture.SetCameraControl(kExposure, -6));
    EXPECT_EQ(sensor->ControlValue(ControlId::ExposureMode), 1);
    capture.SetAutoExposure(false);
    EXPECT_TRUE(capture.SetCameraControl(kExposure, -7));  // within the 30 fps frame
    EXPECT_EQ(sensor->ControlValue(ControlId::ExposureMode), 0);
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -7);
}

// The mode switch sets the flag on the main thread while the capture thread writes the exposure.
TEST_F(ControlFixture, AutoExposureFlagChangesWhileAnotherThreadWritesTheExposure) {
    // Every exposure write must succeed whatever the flag reads mid-toggle. Once the flag is
    // cleared and the thread joined, the mode written is 0.
    Build();
    std::atomic<bool> stop{false};
    std::thread modes([&] {
        bool on = false;
        while (!stop.load(std::memory_order_acquire)) capture.SetAutoExposure(on = !on);
    });
    for (int i = 0; i < 500; ++i) EXPECT_TRUE(capture.SetCameraControl(kExposure, -4));
    stop = true;
    modes.join();
    capture.SetAutoExposure(false);
    EXPECT_TRUE(capture.SetCameraControl(kExposure, -4));
    EXPECT_EQ(sensor->ControlValue(ControlId::ExposureMode), 0);
}

// Gamma is written right after brightness, ahead of the other image properties. The exposure mode
// is set to 0 just before the exposure value.
TEST_F(ControlFixture, StageSetOrder) {
    Build();
    StageSet set;
    set.brightness = 1;
    set.contrast = 2;
    set.hue = 3;
    set.saturation = 4;
    set.sharpness = 5;
    set.gamma = 150;
    set.exposureTime = -6;
    EXPECT_TRUE(capture.ApplyStageSet(set));
    const Writes expected = {{ControlId::Brightness, 1}, {ControlId::Gamma, 150}, {ControlId::Contrast, 2},
                             {ControlId::Hue, 3},        {ControlId::Saturation, 4}, {ControlId::Sharpness, 5},
                             {ControlId::ExposureMode, 0}, {ControlId::Exposure, -6}};
    EXPECT_EQ(sensor->ControlWrites(), expected);
}

// The script starts with the exposure mode at 1 so the init's switch to 0 is visible. Frequency 50
// goes through extension selector 2 as code 1, after selector 1 is set to 1. The call's result is
// the gain write's: 500 clamps to the bound, so the second identical call is refused.
TEST_F(ControlFixture, SensorInitOrderAndResult) {
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.controls[ControlId::ExposureMode].value = 1;
    Build(script);
    sensor->ClearWrites();
    ParamRecord record;
    record.frequency = 50;
    record.whiteBalance = 5000;
    record.backlightComp = 2;
    record.gain = 40;
    EXPECT_TRUE(capture.ApplySensorInit(record));
    const Writes expected = {{ControlId::ExposureMode, 0}, {ControlId::WhiteBalance, 5000},
                             {ControlId::BacklightCompensation, 2}, {ControlId::Gain, 40}};
    EXPECT_EQ(sensor->ControlWrites(), expected);
    const std::vector<std::pair<uint8_t, int32_t>> extension = {{1, 1}, {2, 1}};
    EXPECT_EQ(sensor->ExtensionWrites(), extension);
    // The result is the gain write's: unchanged gain at its bound gives false.
    record.gain = 500;
    EXPECT_TRUE(capture.ApplySensorInit(record));
    EXPECT_FALSE(capture.ApplySensorInit(record));
}

// Each minimum is the low end of the range the build read from SensorScript's controls.
TEST_F(ControlFixture, RangeMinimums) {
    Build();
    const StageSet m = capture.RangeMinimums();
    EXPECT_EQ(m.brightness, -64);
    EXPECT_EQ(m.contrast, 0);
    EXPECT_EQ(m.hue, -2000);
    EXPECT_EQ(m.saturation, 0);
    EXPECT_EQ(m.sharpness, 0);
    EXPECT_EQ(m.gamma, 100);
    EXPECT_EQ(m.exposureTime, -13);
}

// With no controls on the camera, no ranges are read and every minimum stays 0.
TEST_F(ControlFixture, RangeMinimumsWithoutRangesAreZero) {
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.controls.clear();
    Build(script);
    const StageSet m = capture.RangeMinimums();
    EXPECT_EQ(m.brightness, 0);
    EXPECT_EQ(m.contrast, 0);
    EXPECT_EQ(m.hue, 0);
    EXPECT_EQ(m.saturation, 0);
    EXPECT_EQ(m.sharpness, 0);
    EXPECT_EQ(m.gamma, 0);
    EXPECT_EQ(m.exposureTime, 0);
}

// After teardown the extension read, the exposure mode write and the frequency write all fail.
TEST_F(ControlFixture, DirectChannelClosedAfterTeardown) {
    Build();
    capture.TeardownGraph();
    int32_t value = 0;
    uint32_t caps = 0;
    EXPECT_FALSE(capture.GetExtensionControl(0, value, caps));
    EXPECT_FALSE(capture.SetExposureMode(true));
    EXPECT_FALSE(capture.SetPowerLineFrequency(50));
}

// ResetControls(false) puts brightness back to its minimum, -64, but leaves the exposure at -7.
TEST_F(ControlFixture, ShutdownResetsOnlyImageProperties) {
    Build();
    ASSERT_TRUE(capture.SetBrightness(30));
    ASSERT_TRUE(capture.SetExposure(-7));
    sensor->ClearWrites();
    capture.ResetControls(false);
    EXPECT_EQ(sensor->ControlValue(ControlId::Brightness), -64);
    EXPECT_EQ(sensor->ControlValue(ControlId::Exposure), -7);
}

}  // namespace
}  // namespace zp
