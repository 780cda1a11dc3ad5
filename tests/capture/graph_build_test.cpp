// Building, running, stopping and tearing down the sensor's graph.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "capture/scripted_backend.h"
#include "capture/sensor_capture.h"
#include "test_sinks.h"

namespace zp {
namespace {

using test::CountingTarget;
using test::RecordingSink;

// Each test adds its own sensor before building. capture is declared last and so is destroyed
// before the backend and sinks.
class GraphFixture : public ::testing::Test {
protected:
    // Keeps the shared pointer in sensor so a test can inspect what the scripted camera was asked
    // to do.
    std::shared_ptr<ScriptedCamera> AddSensor(ScriptedCameraScript script = ScriptedBackend::SensorScript()) {
        sensor = backend.AddCamera(std::move(script));
        return sensor;
    }
    // Returns false without building when OpenSensor does not report kSensorReady. Every build
    // asks for 320 x 240.
    bool OpenAndBuild() {
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        if (capture.OpenSensor(SensorIdentity{}) != kSensorReady) {
            return false;
        }
        return capture.BuildGraph(&target, &sink, 320, 240);
    }

    RecordingSink sink;
    CountingTarget target;
    ScriptedBackend backend;
    std::shared_ptr<ScriptedCamera> sensor;
    SensorCapture capture{backend};
};

// One format-choice scenario: the capabilities offered, whether the build should succeed, the
// subtype the capture should report and the capability the camera should end up set to.
struct FormatCase {
    const char* name;
    std::vector<FormatCapability> formats;
    bool built;
    int32_t subtype;
    FormatCapability chosen;
};

class FormatChoice : public GraphFixture, public ::testing::WithParamInterface<FormatCase> {};

// The size must match exactly and the format preference decides, not list position. Whatever
// format is captured, the sink's header is BGR24: 320 * 240 * 3 = 230400 bytes.
TEST_P(FormatChoice, TakesTheFirstExactSizeInFormatOrder) {
    const FormatCase& c = GetParam();
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.formats = c.formats;
    AddSensor(script);
    EXPECT_EQ(OpenAndBuild(), c.built);
    EXPECT_EQ(capture.SubtypeIndex(), c.subtype);
    if (c.built) {
        EXPECT_EQ(capture.State(), kGraphRunning);
        const FormatCapability chosen = sensor->ChosenFormat();
        EXPECT_EQ(chosen.format, c.chosen.format);
        EXPECT_EQ(chosen.width, 320);
        EXPECT_EQ(chosen.height, 240);
        EXPECT_EQ(sensor->ChosenFrameRate(), 30);
        // Whatever was captured, the sink is told about BGR24 bottom-up frames.
        const auto headers = sink.Headers();
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].biWidth, 320);
        EXPECT_EQ(headers[0].biHeight, 240);
        EXPECT_EQ(headers[0].biBitCount, 24);
        EXPECT_EQ(headers[0].biSizeImage, 230400u);
    } else {
        // The expected text is compared verbatim, result code line and message line together.
        EXPECT_EQ(capture.ErrorText(), "0x1\nCan not find desire capture size.");
        EXPECT_EQ(capture.State(), kGraphIdle);
        EXPECT_TRUE(sink.Headers().empty());
    }
}

using PF = PixelFormat;
// RGB24 wins while listed last, so list order is not the preference. In MJPGOnlyAtSizeYUY2Larger,
// YUY2 exists only at 640 x 480, so MJPG is taken. 320 x 180 and 352 x 288 both fail the exact
// match.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatChoice,
    ::testing::Values(
        FormatCase{"AllThreeRGB24Wins", {{PF::MJPG, 320, 240}, {PF::YUY2, 320, 240}, {PF::RGB24, 320, 240}}, true, kSubtypeRGB24, {PF::RGB24, 320, 240}},
        FormatCase{"YUY2BeforeMJPG", {{PF::MJPG, 320, 240}, {PF::YUY2, 320, 240}}, true, kSubtypeYUY2, {PF::YUY2, 320, 240}},
        FormatCase{"MJPGOnlyAtSizeYUY2Larger", {{PF::YUY2, 640, 480}, {PF::MJPG, 320, 240}}, true, kSubtypeMJPG, {PF::MJPG, 320, 240}},
        FormatCase{"RGB24OnlyAt640", {{PF::RGB24, 640, 480}}, false, kSubtypeNone, {}},
        FormatCase{"NearSizeIsNotEnough", {{PF::YUY2, 320, 180}, {PF::YUY2, 352, 288}}, false, kSubtypeNone, {}},
        FormatCase{"OtherFormatsIgnored", {{PF::Other, 320, 240}}, false, kSubtypeNone, {}},
        FormatCase{"NoCapabilities", {}, false, kSubtypeNone, {}}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

// A camera offering 60 frames a second or more at 320 x 240 runs at its fastest rate there,
// even in a format later in the order; one that does not runs at 30 in the usual format.
struct RateCase {
    // Reads the same as the other param structs: case name, offered capabilities, then the format
    // and rate the camera should end up with.
    const char* name;
    std::vector<FormatCapability> formats;
    PixelFormat chosen;
    int32_t rate;
};

class RateChoice : public GraphFixture, public ::testing::WithParamInterface<RateCase> {};

// FrameRate reports 30 even before a build, and after it the rate the camera was actually set to.
TEST_P(RateChoice, FastCamerasRunAtTheirFastestRate) {
    const RateCase& c = GetParam();
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.formats = c.formats;
    AddSensor(script);
    EXPECT_EQ(capture.FrameRate(), 30);  // before any build
    ASSERT_TRUE(OpenAndBuild());
    EXPECT_EQ(sensor->ChosenFormat().format, c.chosen);
    EXPECT_EQ(sensor->ChosenFrameRate(), c.rate);
    EXPECT_EQ(capture.FrameRate(), c.rate);
}

// The last value of each capability is the offered rate in these cases. 50 is below the 60 needed
// to count as fast, so YUY2 stays at 30. With both formats at 60, YUY2 wins on format preference
// despite being listed second. 90 at 640 x 480 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateChoice,
    ::testing::Values(
        RateCase{"RatesUnknown", {{PF::YUY2, 320, 240}, {PF::MJPG, 320, 240}}, PF::YUY2, 30},
        RateCase{"ThirtyOnly", {{PF::YUY2, 320, 240, 0, 30}, {PF::MJPG, 320, 240, 0, 30}}, PF::YUY2, 30},
        RateCase{"FiftyIsNotFast", {{PF::YUY2, 320, 240, 0, 30}, {PF::MJPG, 320, 240, 0, 50}}, PF::YUY2, 30},
        RateCase{"SixtyInMJPG", {{PF::YUY2, 320, 240, 0, 30}, {PF::MJPG, 320, 240, 0, 60}}, PF::MJPG, 60},
        RateCase{"FastestWins", {{PF::YUY2, 320, 240, 0, 60}, {PF::MJPG, 320, 240, 0, 120}}, PF::MJPG, 120},
        RateCase{"TieKeepsTheFormatOrder", {{PF::MJPG, 320, 240, 0, 60}, {PF::YUY2, 320, 240, 0, 60}}, PF::YUY2, 60},
        RateCase{"FastOnlyAtAnotherSize", {{PF::YUY2, 320, 240, 0, 30}, {PF::MJPG, 640, 480, 0, 90}}, PF::YUY2, 30}),
    [](const ::testing::TestParamInfo<RateCase>& p) { return std::string(p.param.name); });

// A second BuildGraph while running returns true but builds nothing: the header count stays 1 and
// the other camera is not opened again.
TEST_F(GraphFixture, BuildWhileRunningBuildsNothing) {
    AddSensor();
    ScriptedCameraScript other = ScriptedBackend::SensorScript("VID_3F0C&PID_0001", "Other");
    auto companion = backend.AddCamera(other);
    ASSERT_TRUE(OpenAndBuild());
    ASSERT_EQ(companion->OpenCount(), 0);  // released once the sensor ran
    EXPECT_TRUE(capture.BuildGraph(&target, &sink, 320, 240));
    EXPECT_EQ(companion->OpenCount(), 0);
    EXPECT_EQ(sink.Headers().size(), 1u);
}

// RunGraph while running and StopGraph while stopped both succeed. Teardown returns to idle,
// zeroes the size and closes the device, after which stop and run fail.
TEST_F(GraphFixture, StateTransitions) {
    AddSensor();
    ASSERT_TRUE(OpenAndBuild());
    EXPECT_EQ(capture.State(), kGraphRunning);
    EXPECT_TRUE(capture.RunGraph());
    EXPECT_TRUE(capture.StopGraph());
    EXPECT_EQ(capture.State(), kGraphStopped);
    EXPECT_EQ(sensor->StreamingCount(), 0);
    EXPECT_TRUE(capture.StopGraph());
    EXPECT_TRUE(capture.RunGraph());
    EXPECT_EQ(capture.State(), kGraphRunning);
    capture.TeardownGraph();
    EXPECT_EQ(capture.State(), kGraphIdle);
    EXPECT_EQ(capture.Width(), 0);
    EXPECT_EQ(capture.Height(), 0);
    EXPECT_EQ(sensor->OpenCount(), 0);
    EXPECT_FALSE(capture.StopGraph());
    EXPECT_FALSE(capture.RunGraph());
}

TEST_F(GraphFixture, StopAndRunWithoutGraphAreFalse) {
    EXPECT_FALSE(capture.StopGraph());
    EXPECT_FALSE(capture.RunGraph());
}

// Without OpenSensor there is no device to build on, so BuildGraph fails with its own result code
// and text.
TEST_F(GraphFixture, BuildWithoutOpenSensorFails) {
    AddSensor();
    EXPECT_FALSE(capture.BuildGraph(&target, &sink, 320, 240));
    EXPECT_EQ(capture.ErrorText(), "0x80004003\nCannot add vidcap to filtergraph");
}

// Errno values scripted for the format listing, prepare and start steps (zero means success), with
// the error text and graph state each failure must leave.
struct StepFailure {
    const char* name;
    int32_t listFormats;
    int32_t prepare;
    int32_t start;
    const char* text;
    int32_t state;
};

class BuildStepFailure : public GraphFixture, public ::testing::WithParamInterface<StepFailure> {};

// Teardown after any failed step must still close the sensor.
TEST_P(BuildStepFailure, WritesItsTextAndLeavesStateAsBuiltSoFar) {
    const StepFailure& c = GetParam();
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.listFormatsResult = c.listFormats;
    script.prepareResult = c.prepare;
    script.startResult = c.start;
    AddSensor(script);
    EXPECT_FALSE(OpenAndBuild());
    EXPECT_EQ(capture.ErrorText(), c.text);
    EXPECT_EQ(capture.State(), c.state);
    capture.TeardownGraph();
    EXPECT_EQ(sensor->OpenCount(), 0);
}

// Only the start failure leaves kGraphBuilt, because the graph already exists by then. The two
// earlier failures leave it idle.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildStepFailure,
    ::testing::Values(StepFailure{"Formats", EIO, 0, 0, "0x5\nCan not find capture interface", kGraphIdle},
                      StepFailure{"Preview", 0, ENOMEM, 0, "0xc\nThis graph cannot preview!", kGraphIdle},
                      StepFailure{"Run", 0, 0, EBUSY, "0x10\nCannot run graph", kGraphBuilt}),
    [](const ::testing::TestParamInfo<StepFailure>& p) { return std::string(p.param.name); });

// The other cameras present and which of them should serve as companion during the build.
struct CompanionCase {
    const char* name;
    std::vector<std::string> others;  // display names of the other cameras
    int expectedCompanion;            // index into others, -1 for none
};

class Companion : public GraphFixture, public ::testing::WithParamInterface<CompanionCase> {};

// Only the expected companion is opened and started, exactly once each. After a successful build
// every other camera is closed, none has a format chosen, and HasCompanion is false.
TEST_P(Companion, RunsDuringTheBuildAndIsReleasedAfter) {
    const CompanionCase& c = GetParam();
    std::vector<std::shared_ptr<ScriptedCamera>> others;
    for (std::size_t i = 0; i < c.others.size(); ++i) {
        ScriptedCameraScript script = ScriptedBackend::SensorScript("X", "Other " + std::to_string(i));
        script.info.displayName = c.others[i];
        script.frameInterval = std::chrono::microseconds(200);
        others.push_back(backend.AddCamera(script));
    }
    AddSensor();
    ASSERT_TRUE(OpenAndBuild());
    for (std::size_t i = 0; i < others.size(); ++i) {
        const bool isCompanion = static_cast<int>(i) == c.expectedCompanion;
        EXPECT_EQ(others[i]->OpenCount(), 0) << i;
        EXPECT_EQ(others[i]->TimesOpened(), isCompanion ? 1 : 0) << i;
        EXPECT_EQ(others[i]->TimesStarted(), isCompanion ? 1 : 0) << i;
        EXPECT_EQ(others[i]->ChosenFrameRate(), 0) << i;  // no format is ever chosen on it
    }
    EXPECT_FALSE(capture.HasCompanion());
}

// The display name containing VID_3F0C is chosen although listed second. With no such camera, the
// only other camera is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, Companion,
    ::testing::Values(CompanionCase{"NoOtherCamera", {}, -1},
                      CompanionCase{"VendorCameraFirst", {"USB\\VID_1111&PID_2222\\a", "USB\\VID_3F0C&PID_0C10\\b"}, 1},
                      CompanionCase{"AnyOtherCamera", {"USB\\VID_1111&PID_2222\\a"}, 0}),
    [](const ::testing::TestParamInfo<CompanionCase>& p) { return std::string(p.param.name); });

// Which camera becomes the companion is seen while the build is under way: the sensor's
// settle wait is the moment the companion runs.
TEST_F(GraphFixture, CompanionPrefersVendorCameraAndSkipsOnesThatFail) {
    // Broken has the preferred id but fails its prepare step, so the vendor camera is used instead
    // and neither Broken nor Plain stays open.
    ScriptedCameraScript broken = ScriptedBackend::SensorScript("VID_3F0C&PID_0001", "Broken");
    broken.prepareResult = EIO;
    auto brokenCamera = backend.AddCamera(broken);
    auto plain = backend.AddCamera(ScriptedBackend::SensorScript("VID_1111&PID_2222", "Plain"));
    auto vendor = backend.AddCamera(ScriptedBackend::SensorScript("VID_3F0C&PID_0002", "Vendor"));
    AddSensor();
    // Opening happens before the formats are cleared, so OpenSensor succeeds and the build fails
    // only at format choice, after the companion started.
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    // Make the build stop right after the companion is up: no capability fits.
    {
        std::lock_guard<std::mutex> guard(sensor->lock);
        sensor->Script().formats.clear();
    }
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    EXPECT_FALSE(capture.BuildGraph(&target, &sink, 320, 240));
    // After a failed build the companion is still open and streaming.
    EXPECT_TRUE(capture.HasCompanion());
    EXPECT_EQ(vendor->OpenCount(), 1);
    EXPECT_EQ(vendor->StreamingCount(), 1);
    EXPECT_EQ(plain->OpenCount(), 0);
    EXPECT_EQ(brokenCamera->OpenCount(), 0);
    // A companion left by a failed build lives until the capture object goes.
    capture.TeardownGraph();
    EXPECT_EQ(vendor->OpenCount(), 1);
}

// The companion left by the failed build is closed only when the inner scope destroys the capture
// object. The build also accepts a null target.
TEST(CompanionLifetime, EndsWithTheCaptureObject) {
    ScriptedBackend backend;
    auto other = backend.AddCamera(ScriptedBackend::SensorScript("VID_1111&PID_2222", "Plain"));
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.formats.clear();
    backend.AddCamera(script);
    RecordingSink sink;
    {
        SensorCapture capture(backend);
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        EXPECT_FALSE(capture.BuildGraph(nullptr, &sink, 320, 240));
        EXPECT_EQ(other->OpenCount(), 1);
    }
    EXPECT_EQ(other->OpenCount(), 0);
}

// With no event pending, the verdict is false.
TEST_F(GraphFixture, RemovalVerdictOneEventPerCall) {
    AddSensor();
    ASSERT_TRUE(OpenAndBuild());
    EXPECT_FALSE(capture.IsSensorLost());  // nothing waiting
}

// Each case fires one event from its own source and checks both its verdict and that a second call
// returns false.
TEST(RemovalEvents, OnlyTheSensorsOwnRemovalCounts) {
    // Events are produced by a device the test drives itself, so the source can be chosen.
    class EventDevice final : public VideoDevice {
    public:
        // Offers a single YUY2 320 x 240 capability so the build succeeds. Every control call
        // reports failure, and the event callback is stored so the test can fire events by hand.
        int32_t ListFormats(std::vector<FormatCapability>& out) override {
            out = {{PixelFormat::YUY2, 320, 240}};
            return 0;
        }
        int32_t SetFormat(const FormatCapability&, int32_t) override { return 0; }
        int32_t PrepareStreaming(DeliveredFormat& d) override {
            d = {320, 240};
            return 0;
        }
        int32_t StartStreaming(FrameCallback) override { return 0; }
        int32_t StopStreaming() override { return 0; }
        void SetEventCallback(DeviceEventCallback onEvent) override { callback = std::move(onEvent); }
        bool QueryControl(ControlId, ControlRange&) override { return false; }
        bool GetControl(ControlId, int32_t&) override { return false; }
        bool SetControl(ControlId, int32_t) override { return false; }
        int32_t OpenControlChannel() override { return 0; }
        void CloseControlChannel() override {}
        bool GetExtensionControl(uint8_t, int32_t&, uint32_t&) override { return false; }
        bool SetExtensionControl(uint8_t, int32_t) override { return false; }
        DeviceEventCallback callback;
    };
    class OneDeviceBackend final : public DeviceBackend {
    public:
        // Always lists one device. last keeps a raw pointer to the device it handed over, which
        // the capture owns through the unique_ptr, so it is used only while that capture exists.
        int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override {
            out = {{"USB\\VID_05E1&PID_0500\\x", "USB2.0 VGA WebCam", "/dev/video0"}};
            return 0;
        }
        std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo&, int32_t& result) override {
            result = 0;
            auto device = std::make_unique<EventDevice>();
            last = device.get();
            return device;
        }
        EventDevice* last = nullptr;
    };

    // An address that is not the device, used as the source of foreign events.
    const int other = 0;
    struct Case {
        const char* name;
        int32_t code;
        bool ownSource;
        int32_t param2;
        bool lost;
    };
    // Only loss and abort events from the capture's own device count as lost, and a loss with
    // param2 of 1 (ReArrival) does not. Every event posts once to the target whatever the verdict.
    const Case cases[] = {
        {"Removal", kEventDeviceLost, true, 0, true},
        {"ReArrival", kEventDeviceLost, true, 1, false},
        {"OtherDevice", kEventDeviceLost, false, 0, false},
        {"OtherEvent", 0x01, true, 0, false},
        {"CaptureAborted", kEventCaptureAborted, true, 5, true},
        {"OtherDeviceAborted", kEventCaptureAborted, false, 5, false},
    };
    // A fresh backend and capture per case keeps one case's events from reaching the next.
    for (const Case& c : cases) {
        OneDeviceBackend backend;
        SensorCapture capture(backend);
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        CountingTarget target;
        RecordingSink sink;
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        ASSERT_TRUE(capture.BuildGraph(&target, &sink, 320, 240));
        ASSERT_TRUE(backend.last->callback);
        backend.last->callback(DeviceEvent{c.code, c.ownSource ? static_cast<const void*>(backend.last) : &other, c.param2});
        EXPECT_EQ(target.posts.load(), 1) << c.name;
        EXPECT_EQ(capture.IsSensorLost(), c.lost) << c.name;
        EXPECT_FALSE(capture.IsSensorLost()) << c.name;  // one event per notification
    }

    // Events without a positive code are skipped on the way to the first real one.
    OneDeviceBackend backend;
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    RecordingSink sink;
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240));
    // Codes 0 and -3 are skipped, so the third event is the one that produces the verdict.
    backend.last->callback(DeviceEvent{0, backend.last, 0});
    backend.last->callback(DeviceEvent{-3, backend.last, 0});
    backend.last->callback(DeviceEvent{kEventDeviceLost, backend.last, 0});
    EXPECT_TRUE(capture.IsSensorLost());
    // After teardown there is no event interface any more.
    capture.TeardownGraph();
    EXPECT_FALSE(capture.IsSensorLost());
}

}  // namespace
}  // namespace zp
