// The wired program logic on the scripted camera: start-up to auto alignment, exit with Ctrl+Alt+X
// and the wait for a sensor pulled out until it is back.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "app/app_runtime.h"
#include "capture/scripted_backend.h"
#include "tests/app/app_harness.h"
#include "tests/support/present_sensor.h"
#include "text/message_forms.h"

namespace zp::testing {
namespace {

namespace fs = std::filesystem;

// Fixture that builds one AppRuntime over a single scripted camera and the harness's fake desktop.
// Nothing runs the window procedure on its own here, so posted messages take effect only when a
// test or PumpUntil passes them to Handle.
class Runtime : public AppHarness {
protected:
    void SetUp() override {
        AppHarness::SetUp();
        // The sensor paths are derived from the harness folder, so the device tree under
        // paths_.sysfsRoot that a later test removes and rewrites belongs to this test alone.
        paths_ = test::PresentSensorPaths(folder_);

        auto backend = std::make_unique<ScriptedBackend>();
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        // One 320 by 240 frame at three bytes per pixel, which is 230400 bytes, every one set to
        // 40.
        script.frame.assign(320 * 240 * 3, 40);
        // A frame every 2000 microseconds is about 500 frames a second, so the waits for frames
        // below finish well within their two-second limit.
        script.frameInterval = std::chrono::microseconds(2000);
        // The unit id is what the runtime matches a returning camera on; this one carries a
        // serial.
        script.info.unitId = "serial:A1B2";
        camera_ = backend->AddCamera(script);
        // The backend is moved into the runtime, while camera_ keeps a shared handle so that tests
        // can unplug, stall or count on the very camera the runtime uses.
        runtime_ = std::make_unique<AppRuntime>(desktop_, std::move(backend), paths_);
    }
    void TearDown() override {
        // The runtime is destroyed first, so it is gone before the harness state it was given,
        // desktop_ among it, is torn down.
        runtime_.reset();
        AppHarness::TearDown();
    }

    // Delivers posted messages until `done` holds or two seconds pass.
    bool PumpUntil(const std::function<bool()>& done) {
        // Each round hands every message posted so far to Handle, then checks done, then sleeps 2
        // ms. A false result after the deadline lets the caller's ASSERT fail instead of hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            // TakePosted empties the queue, so a message posted while one batch is handled is
            // delivered in the next round.
            for (const FakeDesktop::Posted& p : desktop_.TakePosted()) {
                runtime_->Procedure().Handle(p.message, p.wParam, p.lParam);
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    DriverSetupPaths paths_;
    std::shared_ptr<ScriptedCamera> camera_;
    std::unique_ptr<AppRuntime> runtime_;
};

TEST_F(Runtime, StartsIntoAutoAlignmentAndLeavesWithCtrlAltX) {
    ASSERT_TRUE(runtime_->Start());
    Application& app = runtime_->App();
    // Start alone does not reach auto alignment; the mode changes only once the posted messages
    // have been delivered.
    ASSERT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
    EXPECT_EQ(app.Modes().autoStep.Load(), 1);
    EXPECT_EQ(desktop_.title, "Pennix 100 - " + BuiltinStringTable().Text(20005));

    // The answer is queued before the key, so the close question that Ctrl+Alt+X raises is
    // answered OK at once, inside Handle.
    desktop_.boxAnswers.push_back(box::kIdOk);
    // Control and Alt are reported as held only for this one key message and are cleared right
    // after it, so later handling in the test sees no held keys.
    desktop_.keysDown = {VK_CONTROL, VK_MENU};
    runtime_->Procedure().Handle(WM_KEYDOWN, VK_X, 0);
    desktop_.keysDown.clear();
    const auto boxes = desktop_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Close Pennix 100 now?");
    EXPECT_EQ(boxes[0].style, box::kCloseQuestion);
    EXPECT_EQ(boxes[0].caption, "Pennix 100");
    // Confirming the question shuts the program down with quit code 0 and leaves no camera
    // streaming.
    EXPECT_TRUE(app.IsShutDown());
    EXPECT_EQ(desktop_.quitCode.load(), 0);
    EXPECT_EQ(camera_->StreamingCount(), 0);
}

TEST_F(Runtime, UnpluggingTheSensorWaitsAndItsReturnRestartsCapture) {
    ASSERT_TRUE(runtime_->Start());
    Application& app = runtime_->App();
    ASSERT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
    // The camera is pulled from the test thread; the runtime learns of it through messages it
    // posts, which the pump below delivers.
    camera_->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return app.WaitingForSensor(); }));
    EXPECT_FALSE(app.IsShutDown());
    const auto boxes = desktop_.Boxes();
    ASSERT_FALSE(boxes.empty());
    // rfind(..., 0) == 0 checks only that the text begins with the number and the first sentence;
    // whatever follows is left open.
    EXPECT_EQ(boxes.back().text.rfind("#10012\n\nThe sensor disconnected.", 0), 0u) << boxes.back().text;
    EXPECT_EQ(boxes.back().style, box::kWarning);
    EXPECT_EQ(boxes.back().countdownSeconds, 7);
    EXPECT_EQ(camera_->StreamingCount(), 0);
    // OpenCount 0 shows that the device itself is closed, not merely that its stream is stopped.
    EXPECT_EQ(camera_->OpenCount(), 0);  // the dead device is let go

    // Still away: the wait goes on.
    runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
    // One timer tick with the camera still away leaves the runtime waiting and opens nothing.
    EXPECT_TRUE(app.WaitingForSensor());

    camera_->Replug();
    // The frame count is taken after the replug but before the timer tick, so more than five
    // frames beyond it prove that the restarted stream delivers.
    const int64_t framesBefore = camera_->FramesDelivered();
    runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
    EXPECT_FALSE(app.WaitingForSensor());
    EXPECT_EQ(app.Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(camera_->StreamingCount(), 1);
    EXPECT_TRUE(PumpUntil([&] { return camera_->FramesDelivered() > framesBefore + 5; }));
    // -1 means no quit was asked; a confirmed close gives 0, as in the first test.
    EXPECT_EQ(desktop_.quitCode.load(), -1);
}

// A camera that stops sending frames without an error: its stream is restarted within three
// seconds; when that brings nothing either (the restarted stream is given ten seconds for its
// first frame) it is handled as removed (the program waits for it).
TEST_F(Runtime, AStalledCameraIsRestartedOnceThenHandledAsRemoved) {
    ASSERT_TRUE(runtime_->Start());
    Application& app = runtime_->App();
    ASSERT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
    // The stall timer must exist once capture runs, since the loop below drives it by hand.
    ASSERT_EQ(desktop_.timers.count(StallTimerId), 1u);
    const int32_t startsBefore = camera_->TimesStarted();
    camera_->Stall(true);
    const auto stalledAt = std::chrono::steady_clock::now();
    std::optional<double> restartedAfter;
    // Every 50 ms the stall timer is fired and posted messages are delivered, until the runtime
    // waits for the sensor or 20 seconds pass; restartedAfter records the moment the camera was
    // first started again.
    while (!app.WaitingForSensor() && std::chrono::steady_clock::now() - stalledAt < std::chrono::seconds(20)) {
        runtime_->Procedure().Handle(WM_TIMER, StallTimerId, 0);
        for (const FakeDesktop::Posted& p : desktop_.TakePosted()) {
            runtime_->Procedure().Handle(p.message, p.wParam, p.lParam);
        }
        if (!restartedAfter && camera_->TimesStarted() > startsBefore) {
            restartedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - stalledAt).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(restartedAfter.has_value());
    EXPECT_LT(*restartedAfter, 3.0);
    EXPECT_EQ(camera_->TimesStarted(), startsBefore + 1);  // restarted once only
    EXPECT_TRUE(app.WaitingForSensor());
    EXPECT_FALSE(app.IsShutDown());
    // Once the stalled camera is handled as removed, the stall timer is gone.
    EXPECT_EQ(desktop_.timers.count(StallTimerId), 0u);
}

// A start with the session may come before the camera is plugged in: the program waits for it
// in the tray, quietly, and starts once it is there. A start by the user keeps 10011.
TEST_F(Runtime, AStartWithTheSessionWaitsForTheCameraAnInteractiveOneEnds) {
    // Two rounds, each on a freshly built runtime. desktop_.Boxes keeps every box from earlier
    // rounds, which is why boxesBefore is recorded and compared against.
    for (const bool withSession : {true, false}) {
        SCOPED_TRACE(withSession ? "with the session" : "by the user");
        runtime_.reset();
        const std::size_t boxesBefore = desktop_.Boxes().size();
        auto tray = std::make_unique<FakeTrayIcon>();
        // trayView keeps a plain pointer so the test can check, after ownership has moved into the
        // desktop, that the runtime uses this very tray icon.
        FakeTrayIcon* trayView = tray.get();
        desktop_.nextTray = std::move(tray);
        // The sensor is made absent in both places: its device directory under sysfsRoot is
        // removed, and the scripted camera is unplugged below.
        fs::remove_all(paths_.sysfsRoot / "bus/usb/devices/1-2");
        auto backend = std::make_unique<ScriptedBackend>();
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        script.frame.assign(320 * 240 * 3, 40);
        script.frameInterval = std::chrono::microseconds(2000);
        camera_ = backend->AddCamera(script);
        camera_->Unplug();
        runtime_ = std::make_unique<AppRuntime>(desktop_, std::move(backend), paths_);
        Application& app = runtime_->App();
        app.SetStartedWithSession(withSession);

        // Start answers true only for the start with the session, where the runtime goes on
        // waiting; a start by the user fails after showing box 10011.
        EXPECT_EQ(runtime_->Start(), withSession);
        const auto boxes = desktop_.Boxes();
        if (!withSession) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text.rfind("#10011\n", 0), 0u) << boxes.back().text;
            continue;
        }
        EXPECT_EQ(boxes.size(), boxesBefore);
        EXPECT_TRUE(app.WaitingForSensor());
        EXPECT_FALSE(app.IsShutDown());
        ASSERT_EQ(app.Tray(), trayView);
        // The tray tip is the product name, a newline, then builtin string 21321.
        EXPECT_EQ(trayView->tip, "Pennix 100\n" + BuiltinStringTable().Text(21321));

        runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);  // still missing
        EXPECT_TRUE(app.WaitingForSensor());
        // The wait after a session start stays quiet: a tick with the camera still missing adds no
        // box.
        EXPECT_EQ(desktop_.Boxes().size(), boxesBefore);

        // The sensor comes back in both places it was removed from, the device tree and the
        // backend.
        test::WriteSensorDeviceTree(paths_.sysfsRoot);
        camera_->Replug();
        runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
        EXPECT_FALSE(app.WaitingForSensor());
        EXPECT_EQ(camera_->StreamingCount(), 1);
        EXPECT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
        // The runtime is shut down before the next round resets it.
        app.Shutdown();
    }
}

// Only the very camera that went away is taken back: the same model with another serial number,
// or without one in another USB port, is left alone; the camera's own serial number is known on
// any port.
TEST_F(Runtime, TheReturningCameraIsKnownBySerialNumberOrPort) {
    // ownUnit is the unit id of the camera that goes away, otherUnit the id of a second camera
    // that appears during the wait, and taken says whether the runtime should open that second
    // camera.
    struct Case {
        const char* name;
        std::string ownUnit;
        std::string otherUnit;
        bool taken;
    };
    const Case cases[] = {
        {"the same model with another serial", "serial:A1B2", "serial:C3D4", false},
        {"no serial, another port", "port:usb-0000:00:14.0-2", "port:usb-0000:00:14.0-5", false},
        {"no serial, the same port", "port:usb-0000:00:14.0-2", "port:usb-0000:00:14.0-2", true},
        {"its serial on another port", "serial:A1B2", "serial:A1B2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime_.reset();
        // Messages posted for the previous round's runtime are dropped so that they never reach
        // the new one.
        desktop_.TakePosted();
        auto backend = std::make_unique<ScriptedBackend>();
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        script.frame.assign(320 * 240 * 3, 40);
        script.frameInterval = std::chrono::microseconds(2000);
        script.info.unitId = c.ownUnit;
        camera_ = backend->AddCamera(script);
        // The reference stays valid after the move, because the unique_ptr hands over the same
        // backend object.
        ScriptedBackend& scripted = *backend;
        runtime_ = std::make_unique<AppRuntime>(desktop_, std::move(backend), paths_);

        ASSERT_TRUE(runtime_->Start());
        Application& app = runtime_->App();
        ASSERT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
        camera_->Unplug();
        ASSERT_TRUE(PumpUntil([&] { return app.WaitingForSensor(); }));

        // The second camera has its own device path, so only otherUnit decides whether it counts
        // as the camera that left.
        script.info.path = "/dev/video4";
        script.info.displayName = "scripted:USB\\VID_05E1&PID_0500\\5&2&0:/dev/video4";
        script.info.unitId = c.otherUnit;
        const std::shared_ptr<ScriptedCamera> other = scripted.AddCamera(script);
        runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
        EXPECT_EQ(app.WaitingForSensor(), !c.taken);
        // TimesOpened shows whether the runtime touched the other camera at all, not just whether
        // it streamed from it.
        EXPECT_EQ(other->TimesOpened() > 0, c.taken);
        EXPECT_EQ(other->StreamingCount(), c.taken ? 1 : 0);
        if (!c.taken) {
            // The camera itself comes back.
            camera_->Replug();
            runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
            EXPECT_FALSE(app.WaitingForSensor());
            EXPECT_EQ(camera_->StreamingCount(), 1);
            // Once the camera itself is back, the other camera stays unopened.
            EXPECT_EQ(other->TimesOpened(), 0);
        }
        app.Shutdown();
    }
}

// The camera another program takes while this one waits for it or restarts its stream: the box
// names the camera (no holder shows in this machine's /proc) with Retry and Cancel. Retry once
// the other program let go goes on capturing; Cancel ends the program quietly.
class BusyCameraRuntime : public Runtime, public ::testing::WithParamInterface<bool> {
protected:
    // All three stream set-up results report EBUSY, so any step of opening the stream fails as
    // busy. The camera's lock is held because the script is changed while the runtime may be using
    // the camera.
    void SetCameraBusy(bool busy) {
        std::lock_guard<std::mutex> lock(camera_->lock);
        camera_->Script().setFormatResult = busy ? EBUSY : kBackendOk;
        camera_->Script().prepareResult = busy ? EBUSY : kBackendOk;
        camera_->Script().startResult = busy ? EBUSY : kBackendOk;
    }
    // Answers the Retry/Cancel box, freeing the camera first for Retry.
    void AnswerBusyBox(bool retry) {
        // The handler acts only on Retry/Cancel boxes and leaves others, such as the disconnect
        // warning, to the queued answers. For Retry it frees the camera before answering, so the
        // retry finds it free.
        desktop_.onBox = [this, retry](const MessageBoxRequest& request) {
            if ((request.style & box::kButtonMask) != box::kRetryCancel) return;
            if (retry) SetCameraBusy(false);
            desktop_.boxAnswers.push_back(retry ? box::kIdRetry : box::kIdCancel);
        };
    }
    // A box is selected by the button part of its style.
    std::vector<MessageBoxRequest> BusyBoxes() {
        std::vector<MessageBoxRequest> found;
        for (const MessageBoxRequest& b : desktop_.Boxes()) {
            if ((b.style & box::kButtonMask) == box::kRetryCancel) found.push_back(b);
        }
        return found;
    }
    // The expected box text is builtin template 21322 filled with the camera's device path.
    const std::string expectedText_ = FillTemplate(BuiltinStringTable().Text(21322), {"/dev/video0"});
};

TEST_P(BusyCameraRuntime, OnTheCamerasReturn) {
    {
        const bool retry = GetParam();
        ASSERT_TRUE(runtime_->Start());
        Application& app = runtime_->App();
        ASSERT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
        camera_->Unplug();
        ASSERT_TRUE(PumpUntil([&] { return app.WaitingForSensor(); }));

        // The camera is made busy before it returns, so the first attempt to open the returning
        // camera meets EBUSY.
        SetCameraBusy(true);
        camera_->Replug();
        AnswerBusyBox(retry);
        runtime_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
        const auto boxes = BusyBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, expectedText_);
        EXPECT_EQ(app.IsShutDown(), !retry);
        // The wait ends with either answer: Retry goes back to capturing, while Cancel shuts the
        // program down.
        EXPECT_EQ(app.WaitingForSensor(), false);
        EXPECT_EQ(camera_->StreamingCount(), retry ? 1 : 0);
        EXPECT_EQ(desktop_.quitCode.load(), retry ? -1 : 0);
        if (retry) {
            EXPECT_EQ(app.Modes().mode.Load(), ModeAutoAlign);
        } else {
            // With Cancel the device is closed again.
            EXPECT_EQ(camera_->OpenCount(), 0);
        }
    }
}

TEST_P(BusyCameraRuntime, OnARestartOfAStalledStream) {
    {
        const bool retry = GetParam();
        ASSERT_TRUE(runtime_->Start());
        Application& app = runtime_->App();
        ASSERT_TRUE(PumpUntil([&] { return app.Modes().mode.Load() == ModeAutoAlign; }));
        camera_->Stall(true);
        // The camera is stalled, then made busy, so the restart that the stall triggers is the
        // step that meets EBUSY.
        SetCameraBusy(true);  // taken while its stream is stopped for the restart
        AnswerBusyBox(retry);
        const auto stalledAt = std::chrono::steady_clock::now();
        // Four seconds leave room beyond the three seconds within which a stalled stream is
        // restarted, as the stall test requires.
        while (BusyBoxes().empty() && std::chrono::steady_clock::now() - stalledAt < std::chrono::seconds(4)) {
            runtime_->Procedure().Handle(WM_TIMER, StallTimerId, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto boxes = BusyBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, expectedText_);
        EXPECT_EQ(app.IsShutDown(), !retry);
        EXPECT_FALSE(app.WaitingForSensor());
        EXPECT_EQ(camera_->StreamingCount(), retry ? 1 : 0);
        EXPECT_EQ(desktop_.quitCode.load(), retry ? -1 : 0);
    }
}

// Bool yields false and then true; the name function names these instances Cancel and Retry.
INSTANTIATE_TEST_SUITE_P(RetryOrCancel, BusyCameraRuntime, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Retry" : "Cancel"; });

TEST_F(Runtime, AShortParameterFileEndsBeforeAnyWindow) {
    // The parameter file the harness put in place is cut to 10 bytes.
    fs::resize_file(kParamFileName, 10);
    EXPECT_FALSE(runtime_->Start());
    const auto boxes = desktop_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("#10003\n[ zorvane_param.zvd]", 0), 0u) << boxes[0].text;
    // The program ends with box 10003 before its main window is ever made.
    EXPECT_FALSE(desktop_.mainExists.load());
}

}  // namespace
}  // namespace zp::testing
