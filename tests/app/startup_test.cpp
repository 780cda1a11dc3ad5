// Start-up in its order, its failures, the way back to the main thread after the first frame,
// and every exit path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "app/device_arrival_relay.h"
#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using Startup = AppHarness;
using Shown = FakeMessages::Shown;

// Starting the app stops at the first frame, before any workflow: the mode stays ModeStarting and
// the overlay spans the whole 1024 x 768 desktop but stays hidden. The main window is visible with
// the splash and one hot key, 40005, is bound to G. Two texts are preloaded under their ids, the
// board geometry has reached the workflows, and no box has been shown.
TEST_F(Startup, ReachesTheFirstFrameWithWindowSplashGraphAndHotKey) {
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(app_->Modes().mode.Load(), ModeStarting);
    EXPECT_TRUE(desktop_.mainExists.load());
    EXPECT_TRUE(desktop_.overlayExists.load());
    EXPECT_EQ(desktop_.overlayRect, (DesktopRect{0, 0, 1024, 768}));
    EXPECT_FALSE(desktop_.overlayVisible.load());
    EXPECT_TRUE(desktop_.visible.load());
    EXPECT_TRUE(app_->HasSplash());
    EXPECT_EQ(desktop_.title, "Pennix 100");
    EXPECT_EQ(desktop_.hotKeys, (std::map<int, uint32_t>{{40005, VK_G}}));
    EXPECT_EQ(app_->PreloadedText(20005), "text20005");
    EXPECT_EQ(app_->PreloadedText(10027), "text10027");
    EXPECT_EQ(workflows_.board, (BoardGeometry{7, 5, 3, 2}));
    EXPECT_TRUE(messages_.All().empty());
    // The defaults of the files that may be missing were written.
    EXPECT_TRUE(std::filesystem::exists(kDisplayAspectFileName));
    EXPECT_TRUE(std::filesystem::exists(kScreenCorrectionFileName));
}

// Only StartRunning starts the workflows. The splash is released and the priority raised once
// each, so a second release or raise would show up as a count of 2.
TEST_F(Startup, TheSplashGoesWhenTheWorkflowsStart) {
    StartRunning();
    EXPECT_FALSE(app_->HasSplash());
    EXPECT_EQ(desktop_.splashReleases, 1);
    EXPECT_EQ(desktop_.priorityRaised, 1);
}

// One required data file and how it is damaged for the case. With truncate the file is kept but
// cut to 3 bytes, so the reader meets a short record instead of no file.
struct MissingFileCase {
    const char* file;
    bool truncate;  // a short file instead of a missing one
};

class StartupFileError : public AppHarness, public ::testing::WithParamInterface<MissingFileCase> {};

// The data files exist before the body runs, since resize_file on a missing file would throw. Each
// damage ends start-up with one fileError box, id 10003, naming the file, and leaves no main
// window, no overlay and no sensor sink behind.
TEST_P(StartupFileError, NamesTheFileAndEnds) {
    const MissingFileCase c = GetParam();
    if (c.truncate) {
        std::filesystem::resize_file(c.file, 3);
    } else {
        std::filesystem::remove(c.file);
    }
    EXPECT_FALSE(StartApp());
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"fileError", 10003, c.file}}));
    EXPECT_FALSE(desktop_.mainExists.load());
    EXPECT_FALSE(desktop_.overlayExists.load());
    EXPECT_EQ(sensor_.sink_, nullptr);
}

// The param and board files are each tried both missing and short; the detector file is tried only
// missing.
INSTANTIATE_TEST_SUITE_P(Files, StartupFileError,
                         ::testing::Values(MissingFileCase{"zorvane_param.zvd", false},
                                           MissingFileCase{"zorvane_param.zvd", true},
                                           MissingFileCase{"zorvane_chbrd.zvd", false},
                                           MissingFileCase{"zorvane_chbrd.zvd", true},
                                           MissingFileCase{"zorvane_detector.zvd", false}));

// The param record gets a company name but keeps its product name empty. That alone ends start-up
// with the same id 10003 as a damaged file, and no window is made.
TEST_F(Startup, AnEmptyProductNameEndsBeforeAnyWindow) {
    ParamRecord param;
    SetWideText(param.companyName, "Zorvane");
    ASSERT_EQ(WriteParamRecord(kParamFileName, param), FileResult::Ok);
    EXPECT_FALSE(StartApp());
    EXPECT_EQ(messages_.Ids(), (std::vector<int32_t>{10003}));
    EXPECT_FALSE(desktop_.mainExists.load());
}

// The fake desktop's error code 12 comes back as the text "12" in a systemError box with id 10001.
TEST_F(Startup, WindowCreationFailureShowsTheSystemError) {
    desktop_.createMainError = 12;
    EXPECT_FALSE(StartApp());
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"systemError", 10001, "12"}}));
}

// The main window already exists when the overlay fails, so the failure path must also destroy it;
// mainExists being false checks that cleanup.
TEST_F(Startup, OverlayFailureShowsTheSystemErrorAndDestroysTheWindow) {
    desktop_.createOverlayError = 8;
    EXPECT_FALSE(StartApp());
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"systemError", 10001, "8"}}));
    EXPECT_FALSE(desktop_.mainExists.load());
}

// When the device check fails, the app adds no box of its own and makes neither window nor
// overlay.
TEST_F(Startup, AMissingDeviceEndsAfterItsOwnMessages) {
    sensor_.startupOk = false;
    EXPECT_FALSE(StartApp());
    EXPECT_TRUE(messages_.All().empty());  // the device check shows its own
    EXPECT_FALSE(desktop_.mainExists.load());
    EXPECT_FALSE(desktop_.overlayExists.load());
}

// A graph that cannot be built gives one internalError box, id 10001, with the code as hex text
// and the sensor's text on the next line. The app then shuts down fully, so no main window and no
// hot key remain.
TEST_F(Startup, AGraphThatCannotBeBuiltShowsItsErrorAndShutsDown) {
    sensor_.buildOk = false;
    EXPECT_FALSE(StartApp());
    EXPECT_EQ(messages_.All(),
              (std::vector<Shown>{{"internalError", 10001, "0x80004005\nno sensor"}}));
    EXPECT_TRUE(app_->IsShutDown());
    EXPECT_FALSE(desktop_.mainExists.load());
    EXPECT_TRUE(desktop_.hotKeys.empty());
}

// If the hot key cannot be registered, start-up still succeeds and shows nothing.
TEST_F(Startup, AHotKeyHeldElsewhereIsIgnored) {
    desktop_.hotKeyFree = false;
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(messages_.All().empty());
}

// With trayImpossible set, the app keeps no tray object even though nextTray holds an icon ready
// to hand out. It warns once with 10005 and still reaches ModeAutoAlign.
TEST_F(Startup, AnImpossibleTrayWarnsAndGoesOn) {
    desktop_.trayImpossible = true;
    desktop_.nextTray = std::make_unique<FakeTrayIcon>();
    StartRunning();
    EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10005, ""}}));
    EXPECT_EQ(app_->Tray(), nullptr);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
}

// Start-up never waits for a tray host: the first workflow runs at once, the icon is added when
// a host appears, and only a session that never gets one is told so, once per desktop.
struct LateTaskbarCase {
    const char* name;
    // hostPresent is what the fake icon reports about a tray host. warned is whether the 10005
    // warning is expected once the twenty-tick check has ended.
    bool hostPresent;
    bool warned;
};

class LateTaskbar : public AppHarness, public ::testing::WithParamInterface<LateTaskbarCase> {};

// The icon starts hidden, so start-up arms TrayWaitTimerId at 1000 ms and goes straight on to
// ModeAutoAlign. Each of twenty ticks retries the add once, and the 21st only kills the timer. The
// warning then follows only when no host was ever present; a present host whose add keeps failing
// stays quiet.
TEST_P(LateTaskbar, StartsAtOnceAndChecksForTwentyTicks) {
    auto tray = std::make_unique<FakeTrayIcon>();
    tray->shown = false;
    tray->hostPresent = GetParam().hostPresent;
    FakeTrayIcon* icon = tray.get();
    desktop_.nextTray = std::move(tray);
    StartRunning();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign) << "start-up waited for the tray";
    ASSERT_EQ(desktop_.timers.count(TrayWaitTimerId), 1u);
    EXPECT_EQ(desktop_.timers[TrayWaitTimerId], 1000u);

    const int retriesBefore = icon->retries;  // the workflow's own start may have tried once
    // Ticks go straight to the window procedure, so no real timer has to fire.
    for (int tick = 0; tick < 20; ++tick) app_->Procedure().Handle(WM_TIMER, TrayWaitTimerId, 0);
    EXPECT_EQ(icon->retries - retriesBefore, 20);
    EXPECT_TRUE(messages_.All().empty()) << "warned before twenty seconds";
    app_->Procedure().Handle(WM_TIMER, TrayWaitTimerId, 0);  // the 21st ends the check without a try
    EXPECT_EQ(desktop_.timers.count(TrayWaitTimerId), 0u);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    // The icon is kept either way: a host that comes later still gets it.
    EXPECT_EQ(app_->Tray(), icon);
    if (GetParam().warned) {
        EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10005, ""}}));
    } else {
        EXPECT_TRUE(messages_.All().empty());
    }
}

// The generator makes each case's name the test name, so names must stay valid identifiers without
// spaces.
INSTANTIATE_TEST_SUITE_P(Startup, LateTaskbar,
                         ::testing::Values(LateTaskbarCase{"HostUpIconNotAdded", true, false},
                                           LateTaskbarCase{"NoTrayHost", false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The fake's add succeeds on its third try. After three ticks the timer is already gone, long
// before the twentieth, and no warning is shown.
TEST_F(Startup, ATaskbarThatComesUpEndsTheCheckEarly) {
    auto tray = std::make_unique<FakeTrayIcon>();
    tray->shown = false;
    tray->addSucceedsAfter = 3;
    desktop_.nextTray = std::move(tray);
    StartRunning();
    EXPECT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    for (int tick = 0; tick < 3; ++tick) app_->Procedure().Handle(WM_TIMER, TrayWaitTimerId, 0);
    EXPECT_EQ(desktop_.timers.count(TrayWaitTimerId), 0u);
    EXPECT_TRUE(messages_.All().empty());
}

// A desktop without a tray is told once; the next start on it is quiet, another desktop is told.
// The same holds where no icon can be made at all.
TEST_F(Startup, NoTrayIsToldOncePerDesktop) {
    // setenv changes the variable for the whole test process, so its value is saved here and put
    // back at the end. If getenv gave null, the variable is unset again rather than set to empty.
    const char* before = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string saved = before != nullptr ? before : "";
    struct StartCase {
        const char* desktop;
        bool impossible;
        bool warned;
    };
    // Traced in order: GNOME warns the first time and is quiet the second. XFCE is new, so it
    // warns. GNOME with no icon possible stays quiet because it was told already. LXQt with no
    // icon possible warns as its first, and the next LXQt start is quiet. The told-once memory is
    // therefore kept per desktop name across fresh Application objects and shared by both failure
    // paths.
    const StartCase starts[] = {{"GNOME", false, true}, {"GNOME", false, false}, {"XFCE", false, true},
                                {"GNOME", true, false}, {"LXQt", true, true},    {"LXQt", false, false}};
    for (const StartCase& start : starts) {
        setenv("XDG_CURRENT_DESKTOP", start.desktop, 1);
        messages_.Clear();
        desktop_.trayImpossible = start.impossible;
        auto tray = std::make_unique<FakeTrayIcon>();
        tray->shown = false;
        tray->hostPresent = false;
        desktop_.nextTray = std::move(tray);
        StartRunning();
        // Ticks 0 through 20 make 21, covering the twenty retries and the ending tick, so a start
        // without a host reaches its warning.
        for (int tick = 0; tick <= 20; ++tick) app_->Procedure().Handle(WM_TIMER, TrayWaitTimerId, 0);
        const bool warned = messages_.All() == std::vector<Shown>{{"warning", 10005, ""}};
        EXPECT_EQ(warned, start.warned) << start.desktop << (start.impossible ? " (no icon possible)" : "");
        // Each start needs a fresh Application and an empty posted queue; only the per-desktop
        // memory may carry over between starts.
        app_->Shutdown();
        app_.reset();
        desktop_.TakePosted();
    }
    if (before != nullptr) {
        setenv("XDG_CURRENT_DESKTOP", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CURRENT_DESKTOP");
    }
}

using Exit = AppHarness;

// Shutdown is asked for three times: by WM_ENDSESSION with wParam 1, by MsgSessionEnd and
// directly. Each effect still happens exactly once: one sensor stop, one hot-spot clear and one
// quit post with code 0. After that the instance pointer is null and waits are cancelled.
TEST_F(Exit, ShutdownTwiceDoesItsWorkOnce) {
    StartRunning();
    ForceMode(ModeIdle);
    // gainFound and a non-empty hot-spot set let EnterMode(ModeTrack) apply the mouse guard, as
    // asserted next, which gives shutdown a change to undo.
    app_->Modes().gainFound = 1;
    workflows_.hotSpotsEmpty = false;
    app_->EnterMode(ModeTrack);
    ASSERT_TRUE(app_->MouseGuard().Applied());

    app_->Procedure().Handle(WM_ENDSESSION, 1, 0);
    app_->Procedure().Handle(MsgSessionEnd, 0, 0);
    app_->Shutdown();

    EXPECT_TRUE(app_->IsShutDown());
    EXPECT_EQ(Application::Instance(), nullptr);
    EXPECT_EQ(sensor_.stops.load(), 1);
    EXPECT_EQ(workflows_.hotSpotClears.load(), 1);
    EXPECT_FALSE(app_->MouseGuard().Applied());
    // The guard's removal shows up as the last mouse write.
    EXPECT_EQ(desktop_.mouseWrites.back(), (MouseSettings{500, 4, 4, 4, 4}));
    EXPECT_TRUE(desktop_.hotKeys.empty());
    EXPECT_FALSE(desktop_.mainExists.load());
    EXPECT_FALSE(desktop_.overlayExists.load());
    EXPECT_TRUE(desktop_.waitsCancelled.load());
    EXPECT_EQ(desktop_.quitPosts.load(), 1);
    EXPECT_EQ(desktop_.quitCode.load(), 0);
    // Nothing acts after the shutdown.
    Frame();
    KeyDown(VK_A, {VK_CONTROL});
    // The mode stays ModeTrack: shutdown does not reset the mode field, and the later frame and
    // Ctrl+A change nothing.
    EXPECT_EQ(app_->Modes().mode.Load(), ModeTrack);
}

// WM_ENDSESSION with wParam 0 and no lParam flag is ignored. The same wParam with
// ENDSESSION_LOGOFF in lParam shuts the app down.
TEST_F(Exit, EndSessionWithoutEndingIsIgnored) {
    StartRunning();
    app_->Procedure().Handle(WM_ENDSESSION, 0, 0);
    EXPECT_FALSE(app_->IsShutDown());
    app_->Procedure().Handle(WM_ENDSESSION, 0, ENDSESSION_LOGOFF);
    EXPECT_TRUE(app_->IsShutDown());
}

// QueueAnswer(false) answers the confirmation with no, so the box 10060 appears and the app keeps
// running.
TEST_F(Exit, ExitAsksAndCancelKeepsRunning) {
    StartRunning();
    messages_.QueueAnswer(false);
    Command(CmdExit);
    EXPECT_FALSE(app_->IsShutDown());
    EXPECT_EQ(messages_.Ids(), (std::vector<int32_t>{10060}));
}

// Each way out asks exactly once with 10060 and, with no answer queued, the exit goes ahead and
// posts code 0.
TEST_F(Exit, EveryConfirmedExitEndsWithCodeZero) {
    struct Way {
        const char* name;
        std::function<void()> trigger;
    };
    const std::vector<Way> ways = {
        {"command", [this] { Command(CmdExit); }},
        {"close", [this] { app_->Procedure().Handle(WM_CLOSE, 0, 0); }},
        {"ctrl+alt+x while busy",
         [this] {
             // ForceMode with ModeFindGain puts a workflow mid-run, so the Ctrl+Alt+X path is
             // tried while busy, not only when idle.
             ForceMode(ModeFindGain, 1);
             KeyDown(VK_X, {VK_CONTROL, VK_MENU});
         }},
    };
    for (const Way& way : ways) {
        StartRunning();
        messages_.Clear();
        // Shutdown sets waitsCancelled and posts a quit, and the next iteration starts on the same
        // fake desktop. The counters are therefore reset between ways.
        desktop_.quitPosts = 0;
        way.trigger();
        EXPECT_TRUE(app_->IsShutDown()) << way.name;
        EXPECT_EQ(messages_.Ids(), (std::vector<int32_t>{10060})) << way.name;
        EXPECT_EQ(desktop_.quitCode.load(), 0) << way.name;
        app_.reset();
        desktop_.waitsCancelled = false;
    }
}

// Ctrl+X and Alt+X on their own neither exit nor ask; both modifiers are needed.
TEST_F(Exit, XWithoutBothModifiersDoesNothing) {
    StartRunning();
    KeyDown(VK_X, {VK_CONTROL});
    KeyDown(VK_X, {VK_MENU});
    EXPECT_FALSE(app_->IsShutDown());
    EXPECT_TRUE(messages_.All().empty());
}

// A pulled cable does not end the program: it waits in the tray, looks for the camera every
// second, and once the same camera is back goes on in the mode it was in.
TEST_F(Exit, SensorRemovalWaitsForTheSensorAndItsReturnResumesTheMode) {
    struct Case {
        const char* name;
        int32_t mode;
    };
    // aligned and gainFound are set before each mode is entered so tracking can be reached. After
    // the sensor goes and comes back, the app must be in exactly that mode again.
    const Case cases[] = {{"idle", ModeIdle}, {"auto alignment", ModeAutoAlign}, {"tracking", ModeTrack}};
    for (const Case& c : cases) {
        auto tray = std::make_unique<FakeTrayIcon>();
        FakeTrayIcon* icon = tray.get();
        desktop_.nextTray = std::move(tray);
        StartRunning();
        app_->Modes().aligned = 1;
        app_->Modes().gainFound = 1;
        app_->EnterMode(c.mode);
        Pump();
        ASSERT_EQ(app_->Modes().mode.Load(), c.mode) << c.name;
        messages_.Clear();
        sensor_.stageSets.clear();
        const int stopsBefore = sensor_.stops.load();
        const int hidesBefore = icon->hides;

        // A graph event while the sensor is still present must not start the wait.
        app_->Procedure().Handle(MsgGraphNotify, 0, 0);  // another graph event
        EXPECT_FALSE(app_->WaitingForSensor()) << c.name;
        // lost together with present false turns the next graph event into a removal. lost is
        // cleared right after, so only that one event reports it.
        sensor_.lost = true;
        sensor_.present = false;
        app_->Procedure().Handle(MsgGraphNotify, 0, 0);
        sensor_.lost = false;
        EXPECT_FALSE(app_->IsShutDown()) << c.name;
        // quitCode -1 means no quit was posted; the end of each case sets it back to -1 for the
        // next one.
        EXPECT_EQ(desktop_.quitCode.load(), -1) << c.name;
        EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"warning", 10012, ""}})) << c.name;
        EXPECT_EQ(sensor_.stops.load(), stopsBefore + 1) << c.name;
        EXPECT_EQ(app_->Modes().mode.Load(), ModeNoSensor) << c.name;
        EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1) << c.name;
        // The removal warns with 10012, stops capture once, switches to ModeNoSensor, suspends
        // frames and arms the sensor wait timer. It also adds text21321 as a new line of the tray
        // tip and counts one hide on the icon.
        EXPECT_EQ(desktop_.timers.count(SensorWaitTimerId), 1u) << c.name;
        EXPECT_NE(icon->tip.find("\ntext21321"), std::string::npos) << icon->tip;
        EXPECT_EQ(icon->hides, hidesBefore + 1) << c.name;
        // No mode can be chosen without the camera.
        app_->Procedure().Handle(WM_COMMAND, CmdTrack, 0);
        EXPECT_EQ(app_->Modes().mode.Load(), ModeNoSensor) << c.name;

        // A tick while the sensor is still absent only keeps the wait going.
        app_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
        EXPECT_TRUE(app_->WaitingForSensor()) << c.name;
        sensor_.present = true;
        // An arrival while the sensor is present ends the wait. Pump runs what the arrival queued,
        // which kills the timer, restores the mode and lifts the frame suspension.
        app_->Procedure().Handle(MsgVideoDeviceAdded, 0, 0);
        Pump();
        EXPECT_FALSE(app_->WaitingForSensor()) << c.name;
        EXPECT_EQ(desktop_.timers.count(SensorWaitTimerId), 0u) << c.name;
        EXPECT_EQ(app_->Modes().mode.Load(), c.mode) << c.name;
        EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0) << c.name;
        // Tracking's own sensor settings go back to the camera, which came back with its own.
        EXPECT_EQ(sensor_.stageSets.size(), c.mode == ModeTrack ? 1u : 0u) << c.name;
        // Only a tracking mode sends one stage setting back to the camera; the other modes send
        // none.
        EXPECT_FALSE(app_->IsShutDown()) << c.name;
        app_->Shutdown();
        app_.reset();
        desktop_.TakePosted();
        // The next case's check for no quit depends on this reset.
        desktop_.quitCode = -1;
    }
}

// The device manager's word that a video device appeared reaches the main thread and brings
// the waiting program back at once, without waiting for its next look.
TEST_F(Exit, AnArrivingVideoDeviceEndsTheWaitAtOnce) {
    // The monitor keeps the callback it is given, so the test can fire an arrival itself from
    // another thread.
    class DrivenMonitor final : public DeviceArrivalMonitor {
    public:
        bool Start(OnAdded onAdded) override {
            added = std::move(onAdded);
            return true;
        }
        void Stop() override { added = nullptr; }
        OnAdded added;
    } monitor;
    StartRunning();
    ASSERT_TRUE(RelayDeviceArrivals(monitor, desktop_));
    sensor_.lost = true;
    sensor_.present = false;
    app_->Procedure().Handle(MsgGraphNotify, 0, 0);
    sensor_.lost = false;
    ASSERT_TRUE(app_->WaitingForSensor());
    sensor_.present = true;
    const int tries = sensor_.reconnectTries;
    std::thread([&] { monitor.added("/dev/video4"); }).join();  // the monitor's own thread
    EXPECT_EQ(sensor_.reconnectTries, tries);                    // nothing on that thread
    Pump();
    // Pump delivers the relayed message on the test's thread. That makes exactly one reconnect try
    // and ends the wait without any timer tick.
    EXPECT_EQ(sensor_.reconnectTries, tries + 1);
    EXPECT_FALSE(app_->WaitingForSensor());
}

// A camera another program holds: the user is told who holds it and may retry or give up.
TEST_F(Exit, ABusyCameraAtStartUpOffersRetryAndCancel) {
    // buildOk false together with busyText turns the build failure into a retryCancel box with id
    // 0 carrying that text. Retry with the camera free starts the app; cancel leaves it shut down.
    struct Case {
        const char* name;
        bool retry;
        bool freeOnRetry;
        bool started;
    };
    const Case cases[] = {{"retry once it is free", true, true, true}, {"cancel", false, true, false}};
    for (const Case& c : cases) {
        sensor_.buildOk = false;
        sensor_.busyText = "The camera /dev/video0 is in use by zoom (process 4711).";
        // present decides whether the retry finds the camera; in the cancel case no retry happens.
        sensor_.present = c.freeOnRetry;
        messages_.Clear();
        messages_.QueueAnswer(c.retry);
        EXPECT_EQ(StartApp(), c.started) << c.name;
        EXPECT_EQ(messages_.All(), (std::vector<Shown>{{"retryCancel", 0, sensor_.busyText}})) << c.name;
        EXPECT_EQ(app_->IsShutDown(), !c.started) << c.name;
        if (!app_->IsShutDown()) app_->Shutdown();
        app_.reset();
        desktop_.TakePosted();
        desktop_.quitCode = -1;
    }
}

// The capture thread may be waiting on a box of its own when the camera goes: stopping capture
// waits for that thread, so the box's wait is released before the stop (or neither would ever
// end), and boxes work again once capture has stopped.
TEST_F(Exit, ARemovalReleasesACaptureThreadBoxBeforeCaptureStops) {
    // onStop records waitsCancelled at the moment capture stops. It must already be true then and
    // false once the removal is done, so the release comes before the stop and is undone after it.
    StartRunning();
    std::optional<bool> releasedAtStop;
    sensor_.onStop = [&] { releasedAtStop = desktop_.waitsCancelled.load(); };
    sensor_.lost = true;
    sensor_.present = false;
    app_->Procedure().Handle(MsgGraphNotify, 0, 0);
    ASSERT_TRUE(app_->WaitingForSensor());
    ASSERT_TRUE(releasedAtStop.has_value());
    EXPECT_TRUE(*releasedAtStop);
    EXPECT_FALSE(desktop_.waitsCancelled.load());
    EXPECT_FALSE(app_->IsShutDown());
}

// Exit while waiting shuts down with code 0 and kills the sensor wait timer. A tick still arriving
// afterwards must not try to reconnect.
TEST_F(Exit, ExitWorksWhileWaitingForTheSensor) {
    StartRunning();
    sensor_.lost = true;
    sensor_.present = false;
    app_->Procedure().Handle(MsgGraphNotify, 0, 0);
    ASSERT_TRUE(app_->WaitingForSensor());
    app_->Procedure().Handle(WM_COMMAND, CmdExit, 0);
    EXPECT_TRUE(app_->IsShutDown());
    EXPECT_EQ(desktop_.quitCode.load(), 0);
    EXPECT_EQ(desktop_.timers.count(SensorWaitTimerId), 0u);
    // A late tick finds nothing to do.
    const int tries = sensor_.reconnectTries;
    app_->Procedure().Handle(WM_TIMER, SensorWaitTimerId, 0);
    EXPECT_EQ(sensor_.reconnectTries, tries);
}

// ReqQuit through MsgAppRequest suspends frames, shuts down and ends with code 0.
TEST_F(Exit, QuitRequestHoldsFramesAndShutsDown) {
    StartRunning();
    app_->Procedure().Handle(MsgAppRequest, ReqQuit, 0);
    EXPECT_TRUE(app_->IsShutDown());
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 1);
    EXPECT_EQ(desktop_.quitCode.load(), 0);
}

// WM_DESTROY alone is enough to post the quit with code 0.
TEST_F(Exit, DestroyPostsTheQuit) {
    StartRunning();
    app_->Procedure().Handle(WM_DESTROY, 0, 0);
    EXPECT_EQ(desktop_.quitCode.load(), 0);
}

}  // namespace
}  // namespace zp::testing
