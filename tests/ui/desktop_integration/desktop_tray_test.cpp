// The tray icon of the running program on a real X server (Xvfb): with a tray host (trayer) the
// icon shows the product and the mode, and its menu's Restore item and a double click bring
// back the window hidden into the tray; without one start-up goes on at once and warns with 10005
// once the host check gives up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "tests/ui/desktop_integration/running_program.h"
#include "tests/ui/x_display.h"
#include "text/language_module.h"
#include "ui/desktop_integration.h"
#include "ui/tray_icon.h"

namespace zp::test {
namespace {

#define REQUIRE_X_DISPLAY() \
    if (!XDisplayReady()) GTEST_SKIP() << "no Xvfb: the tray tests need an X server"

class TrayProgram : public RunningProgram {
protected:
    void SetUp() override {
        REQUIRE_X_DISPLAY();
        RunningProgram::SetUp();
    }
    OptionRecord StartOptions() const override {
        OptionRecord options = RunningProgram::StartOptions();
        options.minimizeToTray = 1;
        return options;
    }

    QWidget* Window() const { return desktop_->Window(); }
    bool HiddenIntoTray() const { return !Window()->isVisible(); }
    std::string Describe() const {
        return "visible " + std::to_string(Window()->isVisible()) + " state " +
               std::to_string(int(Window()->windowState())) + " minimise commands " +
               std::to_string(events_->Count(WM_SYSCOMMAND, SC_MINIMIZE)) + " restore commands " +
               std::to_string(events_->Count(WM_SYSCOMMAND, SC_RESTORE)) + " maximise commands " +
               std::to_string(events_->Count(WM_SYSCOMMAND, SC_MAXIMIZE));
    }
    bool BackMaximized() const {
        return Window()->isVisible() && Window()->windowState().testFlag(Qt::WindowMaximized) &&
               !Window()->windowState().testFlag(Qt::WindowMinimized);
    }

    // The window procedure's minimise command (the title bar's button): with minimizeToTray
    // the window goes into the tray, and stays there.
    void MinimiseIntoTray() {
        runtime_->Procedure().Handle(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(WaitFor([this] { return HiddenIntoTray(); }, 3000)) << "not hidden: " << Describe();
        QTest::qWait(200);
        ASSERT_TRUE(HiddenIntoTray()) << "the hidden window came back by itself: " << Describe();
    }
};

// Start-up with no tray host yet (a panel that starts after the program at login, or a desktop
// that has none): the first workflow runs at once while the host check goes on. Returns with the
// check under way; its ticks are then driven by the test.
void StartWithoutTrayHost(AppRuntime& runtime) {
    ASSERT_TRUE(runtime.Start());
    Application& app = runtime.App();
    ASSERT_TRUE(WaitFor([&app] { return app.Tray() != nullptr; })) << "no tray icon was made";
    ASSERT_TRUE(WaitFor([&app] {
        return app.Modes().mode.Load() == ModeAutoAlign && app.Modes().autoStep.Load() == 1;
    })) << "start-up waited for the tray host";
    EXPECT_FALSE(app.Tray()->IsShown());
}

TEST_F(TrayProgram, WithoutTrayHostStartupGoesOnAndWarnsWhenTheCheckGivesUp) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    StartWithoutTrayHost(*runtime_);
    if (HasFatalFailure()) return;
    for (int tick = 0; tick < 21; ++tick) {
        EXPECT_TRUE(boxBodies_.empty()) << "warned before the check gave up";
        runtime_->Procedure().Handle(WM_TIMER, TrayWaitTimerId, 0);
    }
    ASSERT_TRUE(WaitFor([this] { return !boxBodies_.empty(); }));
    ASSERT_EQ(boxBodies_.size(), 1u);
    EXPECT_NE(boxBodies_[0].find("#10005"), std::string::npos) << boxBodies_[0];
    Application& app = runtime_->App();
    ASSERT_NE(app.Tray(), nullptr) << "the icon must stay ready for a host that comes later";
    EXPECT_FALSE(app.Tray()->IsShown());

    // Minimising keeps the window on the taskbar, tray setting or not.
    runtime_->Procedure().Handle(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([this] { return Window()->isMinimized(); }, 3000)) << Describe();
    EXPECT_TRUE(Window()->isVisible());
}

TEST_F(TrayProgram, APanelThatComesUpLaterGetsTheIcon) {
    if (!OnPath("trayer")) GTEST_SKIP() << "no tray host (Debian package trayer)";
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    StartWithoutTrayHost(*runtime_);
    if (HasFatalFailure()) return;
    Helper host({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                 "160", "--heighttype", "pixel", "--height", "32", "--SetDockType", "true",
                 "--expand", "false"});
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        << "trayer did not become the tray host";
    Application& app = runtime_->App();
    ASSERT_NE(app.Tray(), nullptr);
    // The next tick of the check finds the host (the test ticks for the second-long timer).
    ASSERT_TRUE(WaitFor([this, &app] {
        runtime_->Procedure().Handle(WM_TIMER, TrayWaitTimerId, 0);
        return app.Tray()->IsShown();
    })) << "the icon was not added when the panel came up";
    EXPECT_EQ(app.Modes().mode.Load(), ModeAutoAlign);
    QTest::qWait(100);
    EXPECT_TRUE(boxBodies_.empty()) << boxBodies_.front();
    runtime_->App().Shutdown();
}

class TrayProgramWithHost : public TrayProgram {
protected:
    void SetUp() override {
        REQUIRE_X_DISPLAY();
        if (!OnPath("trayer")) GTEST_SKIP() << "no tray host (Debian package trayer)";
        host_ = std::make_unique<Helper>(std::vector<std::string>{
            "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
            "--heighttype", "pixel", "--height", "32", "--SetDockType", "true", "--expand", "false"});
        ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "trayer did not become the tray host";
        TrayProgram::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        StartProgram();
        if (HasFatalFailure()) return;
        tray_ = dynamic_cast<DesktopTrayIcon*>(runtime_->App().Tray());
        ASSERT_NE(tray_, nullptr) << "no tray icon after start-up";
    }
    void TearDown() override {
        TrayProgram::TearDown();
        host_.reset();
    }

    std::unique_ptr<Helper> host_;
    DesktopTrayIcon* tray_ = nullptr;
};

TEST_F(TrayProgramWithHost, IconAppearsWithTheProductAndModeAsTip) {
    EXPECT_TRUE(boxBodies_.empty());
    EXPECT_TRUE(tray_->IsShown());
    QSystemTrayIcon* icon = tray_->Icon().SystemIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(icon->icon().isNull());
    const std::string tip = "Pennix 100\n" + ActiveStringTable().Text(20005);
    EXPECT_EQ(icon->toolTip().toStdString(), tip);
    EXPECT_TRUE(WaitFor([icon] { return icon->geometry().isValid() && !icon->geometry().isEmpty(); }, 5000))
        << "the host never embedded the icon";
    QTest::qWait(300);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QImage shot = screen->grabWindow(0).toImage();
        SaveScreenshot(shot.copy(shot.width() - 320, 0, 320, 64), QStringLiteral("integration_tray_icon"));
    }
}

// The platform reports the title bar's minimise as a state change; the desktop must not undo
// the hide the logic answered it with. (Xvfb has no window manager, so the state change is made
// here; the restore tests below start from the logic's minimise, since without a window manager
// the iconify request of this one comes back as a second minimise after the window is shown.)
TEST_F(TrayProgramWithHost, TitleBarMinimiseHidesIntoTheTrayForGood) {
    Window()->setWindowState(Window()->windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(WaitFor([this] { return HiddenIntoTray(); }, 3000)) << Describe();
    QTest::qWait(300);
    EXPECT_TRUE(HiddenIntoTray()) << "the desktop showed the window again: " << Describe();
    EXPECT_EQ(events_->Count(WM_SYSCOMMAND, SC_MINIMIZE), 1);
}

TEST_F(TrayProgramWithHost, MenuRestoreBringsBackTheWindowHiddenInTheTray) {
    MinimiseIntoTray();
    if (HasFatalFailure()) return;

    // The click the platform reports for the icon, as the window procedure receives it.
    runtime_->Procedure().Handle(MsgTrayCallback, kTrayIconId, kTrayRightButtonUp);
    QMenu* menu = tray_->Icon().OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->data().toUInt(), CmdRestore);
    menu->defaultAction()->trigger();
    menu->hide();
    ASSERT_TRUE(WaitFor([this] { return BackMaximized(); }, 3000)) << "Restore did not bring the window back: " << Describe();
    QTest::qWait(200);
    EXPECT_TRUE(BackMaximized()) << "the window went away again";
    EXPECT_EQ(events_->Count(WM_COMMAND, CmdRestore), 1);
}

TEST_F(TrayProgramWithHost, DoubleClickBringsBackTheWindowHiddenInTheTray) {
    MinimiseIntoTray();
    if (HasFatalFailure()) return;
    emit tray_->Icon().SystemIcon()->activated(QSystemTrayIcon::DoubleClick);
    ASSERT_TRUE(WaitFor([this] { return BackMaximized(); }, 3000)) << "the double click did not restore";
    QTest::qWait(400);  // longer than a double click: no menu follows it
    EXPECT_TRUE(BackMaximized());
    EXPECT_TRUE(tray_->Icon().OpenMenu() == nullptr || !tray_->Icon().OpenMenu()->isVisible());

    // Once more, the double click as the window procedure's tray notification.
    MinimiseIntoTray();
    if (HasFatalFailure()) return;
    runtime_->Procedure().Handle(MsgTrayCallback, kTrayIconId, kTrayLeftDoubleClick);
    ASSERT_TRUE(WaitFor([this] { return BackMaximized(); }, 3000));
    EXPECT_EQ(events_->Count(WM_COMMAND, CmdRestore), 2);
}

TEST_F(TrayProgramWithHost, SecondStartBringsBackTheWindowHiddenInTheTray) {
    MinimiseIntoTray();
    if (HasFatalFailure()) return;
    // What the single-instance guard calls when a later start hands over.
    desktop_->BringForwardForSecondStart();
    ASSERT_TRUE(WaitFor([this] { return BackMaximized(); }, 3000));
    QTest::qWait(200);
    EXPECT_TRUE(BackMaximized()) << Describe();
    EXPECT_EQ(events_->Count(WM_COMMAND, CmdRestore), 1);
}

TEST_F(TrayProgramWithHost, MenuCommandsReachTheWindowProcedure) {
    runtime_->Procedure().Handle(MsgTrayCallback, kTrayIconId, kTrayRightButtonUp);
    QMenu* menu = tray_->Icon().OpenMenu();
    ASSERT_NE(menu, nullptr);
    QAction* exit = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->data().toUInt() == CmdExit) exit = action;
        // Not tracking: Track Spot is grayed.
        if (action->data().toUInt() == CmdTrack) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
    ASSERT_NE(exit, nullptr);
    exit->trigger();  // asks 10060; the answerer takes OK
    menu->hide();
    ASSERT_TRUE(WaitFor([this] { return runtime_->App().IsShutDown(); }, 3000));
    ASSERT_FALSE(boxBodies_.empty());
    EXPECT_NE(boxBodies_.back().find("Close Pennix 100 now?"), std::string::npos) << boxBodies_.back();
    EXPECT_EQ(runtime_->App().Tray(), nullptr);  // removed by the shutdown
}

}  // namespace
}  // namespace zp::test
