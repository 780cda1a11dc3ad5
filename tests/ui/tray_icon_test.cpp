/*
 * Drives the Qt tray icon against a real tray host (trayer) on the test X display, with hooks
 * standing in for the shell. The fixture starts trayer, waits until Qt sees a system tray, and
 * builds the icon through CreateQtTrayIcon. Its hooks read the fixture's mode and disabled set and
 * record every posted command, so a test steers the menu rules by assigning those members. Each
 * wait goes through WaitFor so that Qt and X events keep flowing. Tests skip when there is no X
 * server, no trayer or no xdotool, and fall back to emitting Qt's signal where a pointer click is
 * not possible.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "screenshots.h"
#include "ui/tray_icon.h"
#include "x_display.h"

namespace zp {
namespace {

// Runs the event loop until `done` holds or `ms` pass.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    // Polls every 20 ms. QTest::qWait processes events meanwhile, so signals and host changes keep
    // arriving while the test waits.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

// GTEST_SKIP returns from the enclosing function. Inside SetUp, that return ends setup and the
// test is skipped.
#define REQUIRE_X_DISPLAY()                                                 \
    if (!test::XDisplayReady()) GTEST_SKIP() << "no Xvfb: tray tests need an X server"

// A panel that comes up after the program (a login autostart that beats it): the icon waits,
// answers calmly meanwhile, and shows itself when the host appears.
TEST(TrayIconWithoutHost, WaitsForAHostAndShowsWhenOneComesUp) {
    REQUIRE_X_DISPLAY();
    // No trayer is running yet, so Qt must report no tray. The test below depends on starting
    // without a host.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    int commands = 0;
    TrayIconHooks hooks;
    hooks.postCommand = [&commands](std::uint32_t) { ++commands; };
    // A short host check interval, so the icon can notice the host well within WaitFor's 10 s once
    // trayer starts.
    hooks.hostCheckMs = 100;
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(0, 128, 255));
    hooks.icon = QIcon(pixmap);
    TrayCreation creation = CreateQtTrayIcon("ZorvanePen", hooks);
    EXPECT_FALSE(creation.impossible);
    ASSERT_NE(creation.icon, nullptr);
    TrayIcon& icon = *creation.icon;
    EXPECT_FALSE(icon.HostPresent());
    EXPECT_FALSE(icon.IsShown());
    // With no host, re-adding fails, and the icon stays hidden and waiting.
    EXPECT_FALSE(icon.RetryAdd());
    icon.SetTip("tip");
    icon.ShowBalloon("title", "text", 10);
    QApplication::processEvents();
    // Setting a tip and asking for a balloon without a host must not post any command to the
    // shell.
    EXPECT_EQ(commands, 0);

    // The no-host checks above run even where trayer is missing. Only the part that needs a host
    // is skipped.
    if (!test::OnPath("trayer")) GTEST_SKIP() << "no tray host (Debian package trayer)";
    // The Helper keeps trayer running until the end of the test and stops it in its destructor.
    test::Helper host({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                       "--width", "160", "--heighttype", "pixel", "--height", "32",
                       "--SetDockType", "true", "--expand", "false"});
    EXPECT_TRUE(WaitFor([&icon] { return icon.HostPresent() && icon.IsShown(); }))
        << "the icon did not appear when the tray host came up";
}

class TrayIconWithHost : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X_DISPLAY();
        if (!test::OnPath("trayer")) GTEST_SKIP() << "no tray host (Debian package trayer)";
        StartHost();
        // Waits until trayer has registered as the tray, so that icon creation meets a host.
        ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "trayer did not become the tray host";
        // A visible main window gives HideIntoTray and BringBackFromTray something to hide and
        // restore.
        window.resize(640, 480);
        window.show();

        TrayIconHooks hooks;
        hooks.mainWindow = &window;
        hooks.strings = &strings;
        // The hooks capture this fixture, so a test changes the menu's rules by assigning mode and
        // disabled before the menu opens.
        hooks.currentMode = [this] { return mode; };
        hooks.commandEnabled = [this](std::uint32_t command) { return disabled.count(command) == 0; };
        hooks.postCommand = [this](std::uint32_t command) {
            commands.push_back(command);
            // What the shell does with 40002 when the window was minimised into the tray.
            if (command == kTrayDefaultCommand && tray) tray->BringBackFromTray();
        };
        hooks.hostCheckMs = 100;
        QPixmap pixmap(22, 22);
        pixmap.fill(QColor(0, 128, 255));
        hooks.icon = QIcon(pixmap);
        TrayCreation creation = CreateQtTrayIcon(kTip, hooks);
        ASSERT_FALSE(creation.impossible);
        owner = std::move(creation.icon);
        // The concrete Qt type is needed for SystemIcon, Menu, OpenMenu and Notify, which the
        // tests below use.
        tray = dynamic_cast<QtTrayIcon*>(owner.get());
        ASSERT_NE(tray, nullptr);
    }

    void TearDown() override {
        // The icon is released before trayer is stopped, so it goes away while its host still
        // exists.
        owner.reset();
        host.reset();
    }

    void StartHost() {
        host = std::make_unique<test::Helper>(std::vector<std::string>{
            "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
            "--heighttype", "pixel", "--height", "32", "--SetDockType", "true", "--expand", "false"});
    }

    // The icon's place on the screen once the host has embedded it.
    QRect IconGeometry() const { return tray->SystemIcon()->geometry(); }

    // The window the host embedded for the icon (Qt's XEmbed client), or null.
    static QWidget* EmbeddedIcon() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Qt's embedded tray widget is found by its class name, since the tests get no pointer
            // to it.
            if (QString::fromLatin1(widget->metaObject()->className()) == "QSystemTrayIconSys") return widget;
        }
        return nullptr;
    }

    // Clicks the icon with the X pointer, as a user would.
    bool Click(int clicks) {
        // Returns false when xdotool is absent or the icon never shows. Callers then emit the
        // signal themselves or skip.
        if (!test::OnPath("xdotool")) return false;
        if (!WaitFor([] { return EmbeddedIcon() != nullptr && EmbeddedIcon()->isVisible(); }, 5000)) return false;
        // A short pause after embedding, before the pointer is moved to the icon.
        QTest::qWait(200);
        // Moves the pointer to (8, 8) inside the embedded icon's X window and presses button 1
        // `clicks` times, 80 ms apart, so two clicks count as a double click.
        const std::string command = "xdotool mousemove --window " + std::to_string(EmbeddedIcon()->winId()) +
                                    " 8 8 click --repeat " + std::to_string(clicks) + " --delay 80 1";
        return std::system(command.c_str()) == 0;
    }

    static constexpr const char* kTip = "ZorvanePen\nIdle";
    StringTable strings = BuiltinStringTable();
    QMainWindow window;
    std::unique_ptr<test::Helper> host;
    std::unique_ptr<TrayIcon> owner;
    QtTrayIcon* tray = nullptr;
    // Mode 4 is the idle state in the busy-rules table below. Only kTrayTrackingMode enables the
    // track item.
    int mode = 4;
    std::set<std::uint32_t> disabled;  // what the main menu's rules refuse now
    std::vector<std::uint32_t> commands;
};

TEST_F(TrayIconWithHost, IconAppearsWithItsTip) {
    EXPECT_TRUE(tray->IsShown());
    EXPECT_TRUE(tray->SystemIcon()->isVisible());
    EXPECT_EQ(tray->SystemIcon()->toolTip(), QStringLiteral("ZorvanePen\nIdle"));
    EXPECT_TRUE(WaitFor([this] { return IconGeometry().isValid() && !IconGeometry().isEmpty(); }, 5000))
        << "the host never embedded the icon";

    tray->SetTip("ZorvanePen\nTracking");
    EXPECT_EQ(tray->SystemIcon()->toolTip(), QStringLiteral("ZorvanePen\nTracking"));
    tray->SetTip(std::string(300, 'x'));
    // Tips are limited to 127: 300 characters come back as 127.
    EXPECT_EQ(tray->Tip().size(), 127);
    tray->SetTip(std::string(126, 'x') + "\xF0\x9F\x96\x8A");  // a pen sign across the limit
    EXPECT_EQ(tray->Tip().size(), 126);                        // the pair is not split

    // Gives the host time to paint before the screen is grabbed.
    QTest::qWait(300);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QImage shot = screen->grabWindow(0).toImage();
        // The 320 x 64 crop from the top-right corner covers trayer's 160 x 32 panel, placed at
        // the top right.
        test::SaveScreenshot(shot.copy(shot.width() - 320, 0, 320, 64), QStringLiteral("tray_icon"));
    }
}

TEST_F(TrayIconWithHost, MenuHasItsItemsAndTrackSpotOnlyWhileTracking) {
    // Notify answers 0 for any icon id but its own and opens no menu.
    EXPECT_EQ(tray->Notify(101, kTrayRightButtonUp), 0);  // another icon: ignored
    EXPECT_EQ(tray->OpenMenu(), nullptr);

    // A right button release on its own icon returns 1 and opens the menu.
    ASSERT_EQ(tray->Notify(kTrayIconId, kTrayRightButtonUp), 1);
    QMenu* menu = tray->OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 3000));
    QStringList texts;
    QAction* track = nullptr;
    QAction* settings = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        texts << action->text();
        // Each action's data carries its command id. This is how the test finds items regardless
        // of their text.
        if (action->data().toUInt() == kTrayTrackCommand) track = action;
        if (action->data().toUInt() == 40007) settings = action;
    }
    EXPECT_EQ(texts, QStringList({"&Restore", "&Auto Alignment", "&Manual Alignment", "&Find Threshold",
                                  "&Track Spot", "&Common Setting...", "Gain &Level Setting...", "Pen &Screen...", "&Help...",
                                  "E&xit"}));
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->data().toUInt(), kTrayDefaultCommand);
    ASSERT_NE(track, nullptr);
    // Mode 4 is not tracking, so the track item is disabled.
    EXPECT_FALSE(track->isEnabled());
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    // Triggering an item posts exactly its command id through postCommand.
    EXPECT_EQ(commands, std::vector<std::uint32_t>({40007}));
    menu->hide();

    mode = kTrayTrackingMode;
    // A left button release also opens the menu, with the rules read again for the new mode.
    ASSERT_EQ(tray->Notify(kTrayIconId, kTrayLeftButtonUp), 1);
    for (QAction* action : tray->OpenMenu()->actions()) {
        if (action->data().toUInt() == kTrayTrackCommand) {
            EXPECT_TRUE(action->isEnabled());
        }
    }
    tray->OpenMenu()->hide();

    // The language's texts, by command id.
    strings.Set(40002, "&Wiederherstellen");
    ASSERT_EQ(tray->Notify(kTrayIconId, kTrayRightButtonUp), 1);
    EXPECT_EQ(tray->OpenMenu()->defaultAction()->text(), QStringLiteral("&Wiederherstellen"));
    tray->OpenMenu()->hide();
}

// The enabled items of a menu by command id.
std::map<std::uint32_t, bool> EnabledItems(const QMenu& menu) {
    std::map<std::uint32_t, bool> items;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) items[action->data().toUInt()] = action->isEnabled();
    }
    return items;
}

TEST_F(TrayIconWithHost, MenuIsTheIconsContextMenuAndFollowsTheBusyRulesWhenItOpens) {
    QMenu* menu = tray->Menu();
    ASSERT_NE(menu, nullptr);
    // The menu is also the system icon's context menu, so the host or Qt can open it without a
    // click reaching Notify.
    EXPECT_EQ(tray->SystemIcon()->contextMenu(), menu);  // the host can show (or export) it

    struct Case {
        const char* name;
        int mode;
        std::set<std::uint32_t> disabled;
        bool byHost;  // opened by the host (or Qt) as the context menu, not by our click
        std::map<std::uint32_t, bool> expected;
    };
    // The busy set disables these seven commands. The track command 40006 is off in every
    // non-tracking mode, and 40002 and 40001 stay enabled in every case.
    const std::set<std::uint32_t> busy = {40003, 40004, 40005, 40007, 40008, 40021, 40014};
    const Case cases[] = {
        {"busy", 5, busy, false,
         {{40002, true}, {40003, false}, {40004, false}, {40005, false}, {40006, false}, {40007, false},
          {40008, false}, {40021, false}, {40014, false}, {40001, true}}},
        {"idle", 4, {}, true,
         {{40002, true}, {40003, true}, {40004, true}, {40005, true}, {40006, false}, {40007, true},
          {40008, true}, {40021, true}, {40014, true}, {40001, true}}},
        {"tracking", kTrayTrackingMode, {}, true,
         {{40002, true}, {40003, true}, {40004, true}, {40005, true}, {40006, true}, {40007, true},
          {40008, true}, {40021, true}, {40014, true}, {40001, true}}},
        {"busy again", 3, busy, true,
         {{40002, true}, {40003, false}, {40004, false}, {40005, false}, {40006, false}, {40007, false},
          {40008, false}, {40021, false}, {40014, false}, {40001, true}}},
    };
    for (const Case& c : cases) {
        mode = c.mode;
        disabled = c.disabled;
        if (c.byHost) {
            // Popping up the menu directly stands for the host opening the context menu. The rules
            // must still be applied as it opens.
            menu->popup(QPoint(10, 10));
        } else {
            ASSERT_EQ(tray->Notify(kTrayIconId, kTrayLeftButtonUp), 1);
        }
        // Every path opens the one QMenu that Menu() returns; no new menu is built.
        ASSERT_EQ(tray->OpenMenu(), menu) << c.name << ": the same menu every time";
        EXPECT_EQ(EnabledItems(*menu), c.expected) << c.name;
        menu->hide();
    }
}

TEST_F(TrayIconWithHost, DoubleClickRestoresTheWindowHiddenInTheTray) {
    // The window is hidden, standing for the shell minimising into the tray.
    tray->HideIntoTray();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());

    if (!Click(2)) {
        // No pointer tool: the notification the platform sends for a double click.
        emit tray->SystemIcon()->activated(QSystemTrayIcon::DoubleClick);
    }
    // The double click posts the default command. The fixture's postCommand hook answers it with
    // BringBackFromTray, which shows the window maximised.
    ASSERT_TRUE(WaitFor([this] { return !commands.empty(); }, 3000));
    EXPECT_EQ(commands, std::vector<std::uint32_t>({kTrayDefaultCommand}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // Waits past the double-click interval, so any menu from the first click of the pair would
    // have opened by now.
    QTest::qWait(400);  // longer than a double click: no menu follows it
    EXPECT_TRUE(tray->OpenMenu() == nullptr || !tray->OpenMenu()->isVisible());
}

TEST_F(TrayIconWithHost, SingleClickOpensTheMenu) {
    if (!Click(1)) GTEST_SKIP() << "xdotool is needed to click the icon";
    EXPECT_TRUE(WaitFor([this] { return tray->OpenMenu() != nullptr && tray->OpenMenu()->isVisible(); }, 3000));
    // A single click only opens the menu; it posts no command.
    EXPECT_TRUE(commands.empty());
    if (tray->OpenMenu() != nullptr) tray->OpenMenu()->hide();
}

TEST_F(TrayIconWithHost, IconComesBackAfterTheTrayHostRestarts) {
    tray->SetTip("ZorvanePen\nTracking");
    // Stopping trayer takes the tray away. Qt must notice this and the icon must report that it is
    // not shown.
    host->Stop();
    ASSERT_TRUE(WaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
    EXPECT_FALSE(tray->IsShown());

    StartHost();
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    // Once a new trayer comes up, the icon returns by itself with the tip that was set before the
    // restart.
    ASSERT_TRUE(WaitFor([this] { return tray->IsShown(); }, 5000));
    EXPECT_EQ(tray->SystemIcon()->toolTip(), QStringLiteral("ZorvanePen\nTracking"));
    EXPECT_TRUE(WaitFor([this] { return IconGeometry().isValid() && !IconGeometry().isEmpty(); }, 5000));
}

TEST_F(TrayIconWithHost, RemovedIconIsAddedAgainByRetry) {
    // After Remove, one RetryAdd is enough to show the icon again and leaves no re-add pending.
    EXPECT_TRUE(tray->Remove());
    EXPECT_FALSE(tray->IsShown());
    EXPECT_TRUE(tray->RetryAdd());
    EXPECT_TRUE(tray->IsShown());
    EXPECT_FALSE(tray->ReAddPending());
}

TEST_F(TrayIconWithHost, BalloonFromTheCaptureThreadIsShownByTheMainThread) {
    if (!QSystemTrayIcon::supportsMessages()) GTEST_SKIP() << "this desktop shows no balloons";
    // Balloons point at the icon: wait until the host has embedded it.
    ASSERT_TRUE(WaitFor([this] { return EmbeddedIcon() != nullptr && EmbeddedIcon()->isVisible(); }, 5000));
    // Watches for the balloon widget being shown, and on which thread.
    struct ShowWatcher : QObject {
        bool shown = false;
        bool onMainThread = false;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show &&
                QString::fromLatin1(object->metaObject()->className()) == "QBalloonTip") {
                shown = true;
                onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            }
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    // The capture thread is joined before waiting. The balloon can then appear only when the main
    // thread's event loop runs inside WaitFor.
    std::thread capture([this] {
        tray->ShowBalloon("ZorvanePen", "Sensor response rate becomes slow.", 10);
    });
    capture.join();
    const bool shown = WaitFor([&watcher] { return watcher.shown; }, 3000);
    // The filter is removed before the watcher goes out of scope at the end of the test.
    qApp->removeEventFilter(&watcher);
    EXPECT_TRUE(watcher.onMainThread);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zp
