// The whole program in this process, off-screen, on the scripted camera: start-up into auto
// alignment, the exits (Ctrl+Alt+X, after the sensor was pulled out and came back), a bad parameter file, and a second
// start that hands over to the running program.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <linux/videodev2.h>

#include <map>

#include "app/app_runtime.h"
#include "capture/control_snapshot.h"
#include "capture/v4l2/v4l2_backend.h"
#include "tests/capture/fake_uvc_camera.h"
#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "platform/qt_desktop.h"
#include "settings/data_files.h"
#include "settings/wide_text.h"
#include "tests/support/camera_sysfs.h"
#include "tests/tools/program/program_fixture.h"
#include "text/language_module.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

// Auto alignment at step 1 is the point where the program waits for the user; most tests wait for
// it before they act.
bool WaitingForUserInAutoAlignment(ProgramParts& parts) {
    const ModeState& modes = parts.runtime.App().Modes();
    return modes.mode.Load() == ModeAutoAlign && modes.autoStep.Load() == 1;
}

// The key goes through the event loop like a typed one, so the handler never runs inside this
// poll's call.
void PostKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    // postEvent takes ownership of each event; both press and release are posted, as a real
    // keystroke would deliver them.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

using ProgramTest = ProgramRun;

TEST_F(ProgramTest, StartsIntoAutoAlignmentAndCtrlAltXEndsWithZero) {
    std::string title;
    bool closeAsked = false;
    const int code = Run([&](ProgramParts& parts) {
        // The mode can be reached before the window exists, so both are checked before Window() is
        // used.
        if (!WaitingForUserInAutoAlignment(parts) || parts.desktop.Window() == nullptr) return false;
        // closeAsked makes the key go out only once; the default answer to the close question lets
        // the program end by itself.
        if (!closeAsked) {
            title = parts.desktop.Window()->windowTitle().toStdString();
            closeAsked = true;
            PostKey(parts.desktop.Window()->Client(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        }
        return false;  // the program ends by itself after the answer
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(started_);
    // The title joins the product name from the written record with the active table's name for
    // the auto-alignment mode.
    EXPECT_EQ(title, "Pennix 100 - " + ActiveStringTable().Text(kModeNameFirstId + ModeAutoAlign));
    const auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Close Pennix 100 now?");
    EXPECT_EQ(boxes.back().style, box::kCloseQuestion);
    EXPECT_TRUE(shutDown_);
    // Zero means every stream of the scripted camera was closed by the time the loop ended.
    EXPECT_EQ(streamingAtExit_, 0);
}

// The record's sensor is not plugged in, a C270 webcam and the pen's receiver are. Start-up
// offers the webcam before its no-sensor message; choosing it writes it into the record and
// the program starts on it, Cancel ends with the no-sensor message and leaves the record alone.
class CameraChoiceAtStartUp : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        // The webcam tree sits next to the data folder, under the same scratch root, and replaces
        // the default sensor tree.
        const fs::path sysfs = DataFolder().parent_path() / "sys-webcam";
        WriteSysfsCamera(sysfs, {"1-4", "046d", "0825", "HD Webcam C270", "", 0, {{"YUY2", {{320, 240}}, {30}}}});
        WriteSysfsReceiver(sysfs);
        Environment().sysfsRoot = sysfs;
        Environment().makeBackend = [this] {
            auto backend = std::make_unique<ScriptedBackend>();
            // Giving SensorScript the webcam's ids and name makes the scripted camera appear as
            // that webcam, not as the default sensor.
            ScriptedCameraScript script = ScriptedBackend::SensorScript("VID_046D&PID_0825", "HD Webcam C270");
            script.frame.assign(320 * 240 * 3, 40);
            script.frameInterval = std::chrono::microseconds(2000);
            camera_ = backend->AddCamera(script);
            return backend;
        };
        // This replaces beforeStart, which Run's wrapper still calls after it has installed the
        // message-box answerer.
        Environment().beforeStart = [this](ProgramParts& parts) {
            // Every offered list is kept for the checks; the answer is choice, 0 picking the first
            // entry and -1 as set by the Cancel test.
            parts.desktop.SetListChoiceAnswerer([this](const std::vector<std::string>& entries) -> std::optional<int> {
                offered.push_back(entries);
                return choice;
            });
        };
    }
    ParamRecord Record() {
        ParamRecord record;
        EXPECT_EQ(ReadParamRecord(DataFolder() / kParamFileName, record), FileResult::Ok);
        return record;
    }
    int choice = 0;
    std::vector<std::vector<std::string>> offered;
};

TEST_F(CameraChoiceAtStartUp, TheChosenWebcamIsWrittenIntoTheRecordAndStartUpGoesOn) {
    bool closeAsked = false;
    const int code = Run([&](ProgramParts& parts) {
        if (!WaitingForUserInAutoAlignment(parts) || parts.desktop.Window() == nullptr) return false;
        if (!closeAsked) {
            closeAsked = true;
            PostKey(parts.desktop.Window()->Client(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        }
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(started_);
    EXPECT_TRUE(closeAsked);
    // Exactly one offer, with one entry: the webcam, and not the receiver that is also plugged in.
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(offered[0].size(), 1u);
    EXPECT_NE(offered[0][0].find("HD Webcam C270"), std::string::npos) << offered[0][0];
    // With a camera chosen, the no-sensor message #10011 is never shown.
    EXPECT_FALSE(SawBoxStartingWith("#10011"));
    const ParamRecord record = Record();
    EXPECT_EQ(ToUtf8(record.sensorVidPid), "VID_046D&PID_0825");
    EXPECT_EQ(ToUtf8(record.sensorUserName), "HD Webcam C270");
    EXPECT_EQ(ToUtf8(record.productName), "Pennix 100");  // the rest of the record kept
}

TEST_F(CameraChoiceAtStartUp, CancelEndsWithTheNoSensorMessageAndKeepsTheRecord) {
    choice = -1;
    // The script is never polled in this run, since start-up ends before afterStart.
    const int code = Run([](ProgramParts&) { return false; });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(started_);
    EXPECT_EQ(offered.size(), 1u);
    // A message box's text is its id, a blank line, then the active table's text for that id.
    EXPECT_TRUE(SawBoxStartingWith("#10011\n\n" + ActiveStringTable().Text(10011)));
    // The record still holds the sensor id it was written with, not the webcam's.
    EXPECT_EQ(ToUtf8(Record().sensorVidPid), "VID_05E1&PID_0500");
}

TEST_F(ProgramTest, CancellingTheCloseQuestionKeepsTheProgramRunning) {
    int asked = 0;
    answer = [&](const MessageBoxRequest& request) {
        // The first close question gets Cancel and every later one OK; asked counts how many were
        // shown.
        if (request.style == box::kCloseQuestion) return ++asked == 1 ? box::kIdCancel : box::kIdOk;
        return box::kIdOk;
    };
    bool keySent = false;
    bool secondSent = false;
    const int code = Run([&](ProgramParts& parts) {
        if (!WaitingForUserInAutoAlignment(parts) || parts.desktop.Window() == nullptr) return false;
        if (!keySent) {
            keySent = true;
            PostKey(parts.desktop.Window()->Client(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        } else if (asked == 1 && !secondSent) {
            // Still running after Cancel: frames flow and the window is there.
            EXPECT_FALSE(parts.runtime.App().IsShutDown());
            secondSent = true;
            // The second exit is posted as a command, which shows the close question again, so
            // asked ends at 2.
            parts.desktop.Post(WM_COMMAND, CmdExit, 0);
        }
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(shutDown_);
}

TEST_F(ProgramTest, UnpluggingTheSensorWaitsForItsReturnAndTheExitStillWorks) {
    // Each stage acts once and moves on only when the program has reached the state the next
    // action needs.
    enum class Stage { Running, Unplugged, Replugged, ExitAsked };
    Stage stage = Stage::Running;
    const int code = Run([&](ProgramParts& parts) {
        Application& app = parts.runtime.App();
        switch (stage) {
            case Stage::Running:
                if (WaitingForUserInAutoAlignment(parts)) {
                    stage = Stage::Unplugged;
                    camera_->Unplug();
                }
                break;
            case Stage::Unplugged:
                // The unplugged sensor must put the program into waiting, not end it.
                if (app.WaitingForSensor()) {
                    EXPECT_FALSE(app.IsShutDown());
                    stage = Stage::Replugged;
                    camera_->Replug();
                }
                break;
            case Stage::Replugged:
                if (!app.WaitingForSensor() && WaitingForUserInAutoAlignment(parts)) {
                    stage = Stage::ExitAsked;
                    parts.desktop.Post(WM_COMMAND, CmdExit, 0);
                }
                break;
            case Stage::ExitAsked:
                break;
        }
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage, Stage::ExitAsked);
    // The wait for the sensor shows message #10012.
    EXPECT_TRUE(SawBoxStartingWith("#10012\n\n" + ActiveStringTable().Text(10012)));
    EXPECT_TRUE(shutDown_);
    EXPECT_EQ(streamingAtExit_, 0);
}

TEST_F(ProgramTest, TheUsersStartReachesThePenWorkflows) {
    // With the pen workflows wired, a click at the waiting step starts measuring: the sensor
    // gets the alignment's stage set. Workflows that only wait would leave the sensor alone.
    bool clicked = false;
    bool ending = false;
    const int code = Run([&](ProgramParts& parts) {
        if (!clicked) {
            if (!WaitingForUserInAutoAlignment(parts) || parts.desktop.Window() == nullptr) return false;
            clicked = true;
            // Clearing first means only control writes caused by the click are seen.
            camera_->ClearWrites();
            QWidget* client = parts.desktop.Window()->Client();
            // The click lands in the middle of the client area, posted as a press followed by a
            // release.
            const QPointF centre(client->width() / 2.0, client->height() / 2.0);
            QCoreApplication::postEvent(client, new QMouseEvent(QEvent::MouseButtonPress, centre, centre,
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(client, new QMouseEvent(QEvent::MouseButtonRelease, centre, centre,
                                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            return false;
        }
        if (!ending && !camera_->ControlWrites().empty()) {
            ending = true;
            // EndSession runs later from the event loop instead of inside this poll; returning
            // true stops the polling.
            QTimer::singleShot(0, &parts.desktop, [&parts] { parts.desktop.EndSession(false); });
            return true;
        }
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ending) << "the click did not start the auto alignment";
    EXPECT_TRUE(shutDown_);
    EXPECT_EQ(streamingAtExit_, 0);
}

TEST_F(ProgramTest, TerminationSignalEndsTheProgramTheOrderlyWay) {
    bool raised = false;
    const int code = Run([&](ProgramParts& parts) {
        if (!raised && WaitingForUserInAutoAlignment(parts)) {
            // The signal is raised only once auto alignment is reached, so the program has
            // finished starting up.
            raised = true;
            ::raise(SIGTERM);  // handled by the program: turned into an orderly end
        }
        return false;
    });
    EXPECT_TRUE(raised);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shutDown_);
    EXPECT_EQ(streamingAtExit_, 0);
}

// A webcam the program borrows on the V4L2 calls of a played camera: SIGTERM ends the program the
// orderly way, which gives the camera back every setting the user had (automatic modes
// included) and forgets them.
TEST_F(ProgramTest, TerminationSignalGivesTheBorrowedWebcamItsSettingsBack) {
    // The user's own settings, including aperture-priority auto exposure and automatic white
    // balance on, which must all come back.
    const std::map<uint32_t, int32_t> usersSettings = {
        {V4L2_CID_BRIGHTNESS, 10},       {V4L2_CID_CONTRAST, 40},
        {V4L2_CID_GAIN, 5},              {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY},
        {V4L2_CID_EXPOSURE_ABSOLUTE, 300}, {V4L2_CID_AUTO_WHITE_BALANCE, 1},
    };
    FakeUvcCamera camera;
    // With the extension list empty, the fake device is a plain webcam.
    camera.extension.clear();  // a webcam: no vendor extension unit
    camera.picture = cv::Mat(240, 320, CV_8UC3, cv::Scalar(40, 40, 40));
    for (const auto& [id, value] : usersSettings) camera.controls.at(id).value = value;
    // The backend drives the fake camera through its V4L2 calls; camera is held by reference and
    // outlives Run.
    Environment().makeBackend = [&camera] { return std::make_unique<V4l2Backend>(camera); };
    // The control snapshot file must exist while the program holds the camera and be gone after
    // the orderly end.
    const fs::path snapshot = DataFolder() / kControlSnapshotFileName;

    bool raised = false;
    std::map<uint32_t, int32_t> whileRunning;
    const int code = Run([&](ProgramParts& parts) {
        if (!raised && WaitingForUserInAutoAlignment(parts)) {
            raised = true;
            EXPECT_TRUE(fs::exists(snapshot));
            // The values are read while the program has the camera, before the signal.
            for (const auto& [id, value] : usersSettings) whileRunning[id] = camera.controls.at(id).value;
            ::raise(SIGTERM);
        }
        return false;
    });
    ASSERT_TRUE(raised);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shutDown_);
    // The program had the camera its own way, and gave it back.
    EXPECT_NE(whileRunning, usersSettings);
    // Automatic white balance is off while the program runs.
    EXPECT_EQ(whileRunning.at(V4L2_CID_AUTO_WHITE_BALANCE), 0);
    for (const auto& [id, value] : usersSettings) EXPECT_EQ(camera.controls.at(id).value, value) << std::hex << id;
    EXPECT_FALSE(fs::exists(snapshot));
    // Every file descriptor to the camera was closed.
    EXPECT_EQ(camera.OpenFds(), 0);
}

// A parameter file the program cannot use ends it with the file error before any window.
struct BadParameterCase {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    // PrintTo lets gtest show the case name instead of raw bytes.
    friend void PrintTo(const BadParameterCase& c, std::ostream* out) { *out << c.name; }
};

class BadParameterFile : public ProgramRun, public ::testing::WithParamInterface<BadParameterCase> {};

TEST_P(BadParameterFile, ShowsTheFileErrorAndEndsBeforeAnyWindow) {
    // The parameter file is spoiled before Run, so start-up reads the broken file.
    GetParam().spoil(DataFolder() / kParamFileName);
    // The script would end the polling at once, but start-up fails before afterStart, as started_
    // shows.
    const int code = Run([](ProgramParts&) { return true; });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(started_);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("#10003\n[ zorvane_param.zvd]", 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[0].style & box::kIconMask, box::kIconHand);
    // The box appeared before the main window existed.
    EXPECT_FALSE(boxes[0].windowExisted);
}

INSTANTIATE_TEST_SUITE_P(
    Program, BadParameterFile,
    ::testing::Values(BadParameterCase{"Missing", [](const fs::path& file) { fs::remove(file); }},
                      BadParameterCase{"Short", [](const fs::path& file) { fs::resize_file(file, 10); }},
                      BadParameterCase{"Empty", [](const fs::path& file) { fs::resize_file(file, 0); }}),
    [](const ::testing::TestParamInfo<BadParameterCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ProgramTest, ASecondStartHandsOverAndEndsWithZero) {
    // ZP_BIN_DIR must name the folder that holds the built program.
    const char* binDir = std::getenv("ZP_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const fs::path executable = fs::path(binDir) / "zorvanepen";
    ASSERT_TRUE(fs::exists(executable)) << executable;

    bool handedOver = false;
    QProcess second;
    bool launched = false;
    Environment().onSecondStart = [&](ProgramParts&) { handedOver = true; };
    const int code = Run([&](ProgramParts& parts) {
        if (!launched && WaitingForUserInAutoAlignment(parts)) {
            launched = true;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Sharing the runtime folder lets the second start find this run's single-instance
            // lock and socket; the offscreen platform needs no display.
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(RuntimeFolder().string()));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            second.setProcessEnvironment(env);
            second.start(QString::fromStdString(executable.string()), {});
        }
        // The exit is sent only after the hand-over was seen and the second process has ended.
        if (launched && handedOver && second.state() == QProcess::NotRunning) {
            parts.desktop.Post(WM_COMMAND, CmdExit, 0);
            return true;
        }
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(handedOver);
    // waitForFinished waits up to 30000 ms for the second process before its exit status and code
    // are checked.
    second.waitForFinished(30000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
}

// A session where neither XTest (no X display) nor uinput (no writable device) can move the
// pointer: start-up tells the user so, in a box, and what to do.
TEST_F(ProgramTest, WithNeitherPointerOutputStartUpSaysSo) {
    // An unset variable is saved as nullopt, so it is left unset afterwards.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<SavedVariable> saved;
    // With all three unset, no X display is named, so XTest cannot be used.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    // A null factory leaves the choice to the program, and the uinput path points at a file that
    // does not exist.
    Environment().makePointerOutput = nullptr;
    Environment().uinputDevice = (DataFolder() / "no-such-uinput").string();
    bool exitSent = false;
    const int code = Run([&](ProgramParts& parts) {
        if (!WaitingForUserInAutoAlignment(parts) || exitSent) return false;
        exitSent = true;
        parts.desktop.Post(WM_COMMAND, CmdExit, 0);
        return false;
    });
    for (const SavedVariable& v : saved) {
        if (v.value) ::setenv(v.name, v.value->c_str(), 1);
    }
    EXPECT_EQ(code, 0);
    std::string seen;
    for (const SeenBox& box : Boxes()) seen += "[" + box.text + "] ";
    ASSERT_TRUE(SawBoxStartingWith("The pen cannot move the pointer")) << seen;
    for (const SeenBox& box : Boxes()) {
        // Every box with this prefix must carry the exclamation icon and name /dev/uinput.
        if (box.text.rfind("The pen cannot move the pointer", 0) != 0) continue;
        EXPECT_EQ(box.style & box::kIconMask, box::kIconExclamation);
        EXPECT_NE(box.text.find("/dev/uinput"), std::string::npos);
    }
}

}  // namespace
}  // namespace zp::test
