// The shell's sensor port: a reset of the frame-rate measurement asked for on the main thread
// takes effect at the next frame, on the capture thread where the monitor lives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/camera_busy_text.h"
#include "app/capture_sensor_port.h"
#include "capture/scripted_backend.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/temp_folder.h"
#include "text/language_pack.h"
#include "text/string_table.h"

namespace zp::testing {
namespace {

namespace fs = std::filesystem;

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

// A camera that refuses its format because another program streams from it: the port names
// that program, found among the user's processes.
TEST(BusyCamera, TheTextNamesTheProgramHoldingTheCamera) {
    test::TempFolder folder;
    const fs::path proc = folder.Path() / "proc";
    fs::create_directories(proc / "4711" / "fd");
    std::ofstream(proc / "4711" / "comm") << "zoom\n";
    fs::create_symlink("/dev/video0", proc / "4711" / "fd" / "7");

    ScriptedBackend backend;
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.setFormatResult = EBUSY;  // VIDIOC_S_FMT
    script.prepareResult = EBUSY;    // VIDIOC_REQBUFS
    backend.AddCamera(script);
    FakeDesktop desktop;
    ParamRecord param;
    SilentMessages messages;
    CaptureSensorPort port(backend, desktop, param, messages, DriverSetupPaths{});
    port.SetProcRoot(proc);
    port.Capture().SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(port.Capture().OpenSensor(SensorIdentity{}), kSensorReady);
    struct NoSink final : FrameSink {
        void OnMediaType(const BitmapInfoHeader&) override {}
        void OnFrame(uint8_t*, std::size_t) override {}
    } sink;
    EXPECT_FALSE(port.BuildGraph(sink));
    EXPECT_EQ(port.BusyText(),
              "The camera /dev/video0 is in use by zoom (process 4711). Close that program, then choose Retry.");
    port.Stop();
}

// The box's text in the language in use: every holder named, the right form for none, one and
// several, and a translation's own words around them.
TEST(BusyCamera, TheTextFollowsTheLanguageInUse) {
    const char* source = std::getenv("ZP_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const LanguagePack german = ReadLanguagePack(fs::path(source) / "resources" / "lang" / "QVR-DEU.lang");
    ASSERT_TRUE(german.ok) << german.error;
    const auto english = [](int32_t id) { return BuiltinStringTable().Text(id); };
    const auto inGerman = [&](int32_t id) { return german.strings.Text(id); };
    const std::vector<DeviceHolder> two = {{812, "cheese"}, {4711, "zoom"}};
    const std::vector<DeviceHolder> three = {{1, "a"}, {2, "b"}, {3, "c"}};
    struct Case {
        std::vector<DeviceHolder> holders;
        std::function<std::string(int32_t)> text;
        std::string expected;
    };
    const Case cases[] = {
        {{}, english,
         "The camera /dev/video0 is in use by another program. Close the program that uses it (a video call, a "
         "camera app), then choose Retry."},
        {{{4711, "zoom"}}, english,
         "The camera /dev/video0 is in use by zoom (process 4711). Close that program, then choose Retry."},
        {two, english,
         "The camera /dev/video0 is in use by cheese (process 812) and zoom (process 4711). Close those programs, "
         "then choose Retry."},
        {three, english,
         "The camera /dev/video0 is in use by a (process 1), b (process 2) and c (process 3). Close those programs, "
         "then choose Retry."},
        {two, inGerman,
         "Die Kamera /dev/video0 wird von cheese (Prozess 812) und zoom (Prozess 4711) benutzt. Schließen Sie "
         "diese Programme und wählen Sie dann Wiederholen."},
    };
    for (const Case& c : cases) EXPECT_EQ(BusyCameraText("/dev/video0", c.holders, c.text), c.expected);
}

}  // namespace
}  // namespace zp::testing
