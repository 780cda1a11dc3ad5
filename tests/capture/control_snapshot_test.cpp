// A webcam the program borrows gets back every setting it had: at the end of a run, and at the
// next start after a run that could not give them back.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <filesystem>
#include <map>

#include "capture/control_snapshot.h"
#include "capture/sensor_capture.h"
#include "capture/v4l2/v4l2_backend.h"
#include "fake_uvc_camera.h"
#include "test_sinks.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// The user's settings before the program starts: automatic exposure and white balance on, the
// picture a little brighter than the camera's default.
const std::map<uint32_t, int32_t> kUsersSettings = {
    {V4L2_CID_BRIGHTNESS, 10},
    {V4L2_CID_CONTRAST, 40},
    {V4L2_CID_GAMMA, 200},
    {V4L2_CID_GAIN, 5},
    {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY},
    {V4L2_CID_EXPOSURE_ABSOLUTE, 300},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000},
    {V4L2_CID_AUTO_WHITE_BALANCE, 1},
};

class BorrowedWebcam : public ::testing::Test {
protected:
    void SetUp() override {
        camera.extension.clear();  // a webcam: no vendor extension unit
        for (const auto& [id, value] : kUsersSettings) camera.controls.at(id).value = value;
    }

    // One run's start: the capture graph built, the program's own settings written.
    void Start(SensorCapture& capture) {
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        capture.SetControlSnapshotFile(file);
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240)) << capture.ErrorText();
        // The program's reset has changed the camera.
        EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), -64);
        EXPECT_EQ(Value(V4L2_CID_AUTO_WHITE_BALANCE), 0);
        EXPECT_EQ(Value(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
    }

    int32_t Value(uint32_t id) { return camera.controls.at(id).value; }
    void ExpectUsersSettings() {
        for (const auto& [id, value] : kUsersSettings) EXPECT_EQ(Value(id), value) << std::hex << id;
    }

    test::TempFolder folder;
    fs::path file = folder.Path() / kControlSnapshotFileName;
    test::FakeUvcCamera camera;
    V4l2Backend backend{camera};
    test::RecordingSink sink;
};

TEST_F(BorrowedWebcam, TheEndOfARunGivesBackEverySettingAndForgetsThem) {
    SensorCapture capture(backend);
    Start(capture);
    EXPECT_TRUE(fs::exists(file));
    capture.StopGraph();
    capture.RestoreControlsAsFound();
    capture.TeardownGraph();
    ExpectUsersSettings();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(BorrowedWebcam, TheStartAfterACrashGivesBackTheSettingsTheCrashedRunFound) {
    {
        SensorCapture crashed(backend);
        Start(crashed);
        crashed.SetExposure(-8);
        // Ends without giving anything back, as a killed process does.
    }
    ASSERT_TRUE(fs::exists(file));
    {
        SensorCapture next(backend);
        Start(next);
        next.StopGraph();
        next.RestoreControlsAsFound();
        next.TeardownGraph();
    }
    ExpectUsersSettings();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(BorrowedWebcam, TheDedicatedSensorKeepsTheProgramsReset) {
    camera.extension[1] = test::FakeExtension{};
    camera.extension[2] = test::FakeExtension{};
    SensorCapture capture(backend);
    Start(capture);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(capture.KeepsControlsAsFound());
    capture.RestoreControlsAsFound();
    EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), -64);
}

TEST(ControlSnapshotText, ReadsBackWhatItWritesAndRefusesBrokenText) {
    const ControlSnapshot snapshot{"VID_046D&PID_0825", {{0x980900, -12}, {0x9a0901, 3}}};
    const std::string text = FormatControlSnapshot(snapshot);
    EXPECT_EQ(text, "camera VID_046D&PID_0825\n980900 -12\n9a0901 3\n");
    const auto back = ParseControlSnapshot(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->camera, snapshot.camera);
    EXPECT_EQ(back->controls, snapshot.controls);

    const char* broken[] = {"", "camera VID_046D&PID_0825\n980900 -12\n9a0901", "cam VID\n",
                            "camera VID\n980900 x\n", "camera VID\n980900 1 2\n"};
    for (const char* b : broken) EXPECT_FALSE(ParseControlSnapshot(b).has_value()) << b;
}

}  // namespace
}  // namespace zp
