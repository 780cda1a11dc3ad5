// Finding the sensor among the cameras: which device decides and what it answers.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "capture/scripted_backend.h"
#include "capture/sensor_capture.h"

namespace zp {
namespace {

// One enumerated camera as the scripted backend will report it: the display name carries the
// device path and its USB ids, and the friendly name is the one whose text decides between ready,
// default name and foreign name.
struct Camera {
    std::string displayName;
    std::string friendlyName;
};

// One table row: the cameras in the order the backend lists them, the code OpenSensor must return,
// and whether a capture device is left bound afterwards.
struct OpenCase {
    const char* name;
    std::vector<Camera> cameras;
    int32_t expected;
    bool bound;
};

// Starts from the backend's sensor script so that only the two names differ from a camera that
// opens cleanly; every other script field keeps the script's value.
ScriptedCameraScript ScriptFor(const Camera& camera) {
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.info.displayName = camera.displayName;
    script.info.friendlyName = camera.friendlyName;
    return script;
}

class OpenSensorTable : public ::testing::TestWithParam<OpenCase> {};

// Every row opens with a default SensorIdentity, so the rows show which friendly names count as
// the sensor's when no user name is supplied.
TEST_P(OpenSensorTable, AnswersAndBindsAsExpected) {
    const OpenCase& c = GetParam();
    ScriptedBackend backend;
    for (const Camera& camera : c.cameras) {
        backend.AddCamera(ScriptFor(camera));
    }
    SensorCapture capture(backend);
    EXPECT_EQ(capture.OpenSensor(SensorIdentity{}), c.expected);
    EXPECT_EQ(capture.CaptureDeviceBound(), c.bound);
}

// The vendor and product ids in this display name mark a device as a sensor candidate; rows that
// use other ids get kSensorNotFound even with a matching friendly name.
const char* kSensorName = "v4l2:USB\\VID_05E1&PID_0500\\1-2:/dev/video0";

// The rows pin three rules: names compare without regard to letter case in both the display and
// friendly name, only a device whose display name carries the sensor's ids is looked at, and the
// first such device alone decides, so a later well-named device does not rescue an earlier
// default-named one.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenSensorTable,
    ::testing::Values(
        OpenCase{"UserName", {{kSensorName, "USB2.0 VGA WebCam"}}, kSensorReady, true},
        OpenCase{"UserNameOtherCase", {{kSensorName, "usb2.0 vga WEBCAM"}}, kSensorReady, true},
        OpenCase{"LowerCaseDisplayName", {{"v4l2:usb\\vid_05e1&pid_0500\\1-2", "USB2.0 VGA WebCam"}}, kSensorReady, true},
        OpenCase{"DefaultName", {{kSensorName, "Zorvane"}}, kSensorDefaultName, false},
        OpenCase{"ForeignName", {{kSensorName, "Generic UVC Camera"}}, kSensorForeignName, false},
        OpenCase{"NoMatchingDevice", {{"v4l2:USB\\VID_046D&PID_0825\\1-3", "USB2.0 VGA WebCam"}}, kSensorNotFound, false},
        OpenCase{"FirstMatchingDecides",
                 {{"v4l2:USB\\VID_046D&PID_0825\\1-3", "Other"},
                  {kSensorName, "Zorvane"},
                  {"v4l2:USB\\VID_05E1&PID_0500\\1-4", "USB2.0 VGA WebCam"}},
                 kSensorDefaultName, false},
        OpenCase{"FirstMatchingReadyWins",
                 {{kSensorName, "USB2.0 VGA WebCam"}, {"v4l2:USB\\VID_05E1&PID_0500\\1-4", "Zorvane"}},
                 kSensorReady, true}),
    [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });

// An empty device list is not an error of the system: it gives kSensorNotFound, and ErrorText
// holds a code line and a message line joined by a newline.
TEST(OpenSensor, NoCameraAtAllAnswersNotFoundWithItsText) {
    ScriptedBackend backend;
    SensorCapture capture(backend);
    EXPECT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorNotFound);
    EXPECT_EQ(capture.ErrorText(), "0x80004005\nNo video capture device was detected");
}

// A failed enumeration is told apart from an empty list and answers kSensorSystemError instead of
// kSensorNotFound.
TEST(OpenSensor, DeviceListFailureIsSystemError) {
    ScriptedBackend backend;
    backend.SetEnumerateResult(EACCES);
    SensorCapture capture(backend);
    EXPECT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorSystemError);
    EXPECT_EQ(capture.ErrorText(), "0xd\nCouldn't create class enumerator for video input device category");
}

// The open and control-channel results are written into the camera's script; text is the exact
// ErrorText each failure must produce.
struct FailureCase {
    const char* name;
    int32_t openResult;
    int32_t channelResult;
    const char* text;
};

class OpenSensorFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenSensorFailure, IsSystemErrorWithTextAndNothingBound) {
    const FailureCase& c = GetParam();
    ScriptedBackend backend;
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.openResult = c.openResult;
    script.controlChannelResult = c.channelResult;
    auto camera = backend.AddCamera(script);
    SensorCapture capture(backend);
    EXPECT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorSystemError);
    EXPECT_EQ(capture.ErrorText(), c.text);
    EXPECT_FALSE(capture.CaptureDeviceBound());
    // Zero is expected in all three rows, including the two where opening succeeded and only a
    // later control-channel step failed.
    EXPECT_EQ(camera->OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenSensorFailure,
    ::testing::Values(FailureCase{"OpenRefused", EBUSY, kControlChannelOk, "0x80004005\nCouldn't bind moniker to filter object."},
                      FailureCase{"NoControlModule", 0, kControlChannelNoModule, "0x0\nCreate Device Control Error!"},
                      FailureCase{"NoControlHandle", 0, kControlChannelNoHandle, "0x0\nCreate Device Handle Error!"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

// Both helpers look at no more than the first 259 characters: strings that agree there are equal
// whatever follows, a 258-character string still differs from a 259-character one, and a needle
// that starts only at position 259 is not found.
TEST(TextMatching, ComparesOnlyTheFirst259Characters) {
    const std::string longName(300, 'a');
    EXPECT_TRUE(EqualsNoCase(longName, std::string(259, 'A') + "zz"));
    EXPECT_FALSE(EqualsNoCase(std::string(258, 'a'), std::string(259, 'a')));
    EXPECT_TRUE(ContainsNoCase("x\\VID_05e1&PID_0500\\y", "vid_05E1&pid_0500"));
    EXPECT_FALSE(ContainsNoCase(std::string(259, 'x') + "VID_05E1", "VID_05E1"));
}

}  // namespace
}  // namespace zp
