/*
 * Drives the Qt main window through QtDesktop and checks what reaches the program's logic,
 * represented by RecordingEvents. Menu actions, keys, mouse buttons, close, minimise and cursor
 * requests arrive there as window messages, and the value returned by onHandle decides what the
 * window does next. The fixture attaches the event sink and creates the window in SetUp. The
 * language tests build their own desktop after setting the active string table, and put the
 * built-in table back afterwards so later tests see English. Menu texts carry an accelerator label
 * after a tab but no Qt shortcut, so keys reach the logic only as key messages.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <map>

#include "app/window_messages.h"
#include "platform/menus.h"
#include "platform/qt_desktop.h"
#include "tests/platform/recording_events.h"
#include "text/language_module.h"
#include "text/string_table.h"

namespace zp {
namespace {

using test::RecordingEvents;

class MainWindowTest : public ::testing::Test {
protected:
    // The events are attached before the window is created. A return of 0 from CreateMainWindow
    // counts as success, and Window() must then be non-null.
    void SetUp() override {
        desktop.SetEvents(&events);
        ASSERT_EQ(desktop.CreateMainWindow(), 0);
        window = desktop.Window();
        ASSERT_NE(window, nullptr);
    }

    RecordingEvents events;
    QtDesktop desktop;
    MainWindow* window = nullptr;
};

// Before any show, the window is hidden, placed at the work area's top-left, as wide as the work
// area, and white. ShowMaximized alone makes it visible.
TEST_F(MainWindowTest, CreatedHiddenWithItsNameTitleAndPlace) {
    EXPECT_EQ(window->objectName(), QStringLiteral("zorvanePennixClass"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZorvanePen"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(desktop.IsVisible());
    const DesktopRect work = desktop.Metrics().workArea;
    EXPECT_EQ(window->geometry().topLeft(), QPoint(work.left, work.top));
    EXPECT_EQ(window->geometry().width(), work.Width());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));

    desktop.ShowMaximized();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(desktop.IsVisible());
    desktop.SetTitle("Pennix 100 - Auto Alignment");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pennix 100 - Auto Alignment"));
}

TEST_F(MainWindowTest, MenuHasEveryItemWithItsAcceleratorLabelAndNoShortcut) {
    const std::map<uint32_t, QString> expected = {
        {40001, QStringLiteral("E&xit\tCtrl+Alt+X")},
        {40003, QStringLiteral("&Auto Alignment\tCtrl+A")},
        {40004, QStringLiteral("&Manual Alignment\tCtrl+M")},
        {40005, QStringLiteral("&Find Threshold\tCtrl+G")},
        {40006, QStringLiteral("&Track Spot\tCtrl+T")},
        {40007, QStringLiteral("&Common Setting...")},
        {40008, QStringLiteral("Gain &Level Setting...")},
        {40010, QStringLiteral("Display Aspect...")},
        {40011, QStringLiteral("Test &Button\tF2")},
        {40012, QStringLiteral("Show &System Aspect")},
        {40013, QStringLiteral("Show &Accuracy")},
        {40014, QStringLiteral("&Help...\tF1")},
        {40015, QStringLiteral("Introduction...")},
        {40016, QStringLiteral("&Version..")},
    };
    // The label after the tab is text only; an empty shortcut keeps Qt from catching the key
    // before the logic sees it.
    for (const auto& [command, text] : expected) {
        QAction* action = window->Action(command);
        ASSERT_NE(action, nullptr) << command;
        EXPECT_EQ(action->text(), text) << command;
        EXPECT_TRUE(action->shortcut().isEmpty()) << command;
    }
    // AcceleratorLabel returns what follows the tab, or an empty string when there is none.
    EXPECT_EQ(resources::AcceleratorLabel("&Auto Alignment\tCtrl+A"), "Ctrl+A");
    EXPECT_EQ(resources::AcceleratorLabel("Show &Accuracy"), "");
}

// With a language pack active the menu bar shows the pack's item texts, each with the
// program's own key label; items the pack leaves out stay English.
TEST(MainWindowLanguage, MenuItemsTakeTheLanguagePacksTexts) {
    // The pack sets only three items, with no key labels in them.
    StringTable pack;
    pack.Set(40003, "&Automatische Ausrichtung");
    pack.Set(40011, "&Tastentest");
    pack.Set(40013, "&Genauigkeit anzeigen");
    SetActiveStringTable(pack);
    RecordingEvents events;
    QtDesktop desktop;
    desktop.SetEvents(&events);
    ASSERT_EQ(desktop.CreateMainWindow(), 0);
    // Ctrl+A and F2 are appended from the program's own labels. Item 40004 is absent from the pack
    // and stays English.
    const std::map<uint32_t, QString> expected = {
        {40003, QStringLiteral("&Automatische Ausrichtung\tCtrl+A")},
        {40011, QStringLiteral("&Tastentest\tF2")},
        {40013, QStringLiteral("&Genauigkeit anzeigen")},
        {40004, QStringLiteral("&Manual Alignment\tCtrl+M")},
    };
    for (const auto& [command, text] : expected) {
        QAction* action = desktop.Window()->Action(command);
        ASSERT_NE(action, nullptr) << command;
        EXPECT_EQ(action->text(), text) << command;
    }
    desktop.DestroyMainWindow();
    // The built-in table is put back so tests that run later see English menus.
    SetActiveStringTable(BuiltinStringTable());
}

// The menu bar's titles come from the pack too; a title it leaves out stays English.
TEST(MainWindowLanguage, MenuTitlesTakeTheLanguagePacksTexts) {
    StringTable pack = BuiltinStringTable();
    pack.Set(21300, "&Datei");
    pack.Set(21302, "&Einstellungen");
    // This is a copy of the built-in table with two titles replaced and 21301 and 21303 dropped.
    // Those two fall back to "&Alignment" and "&Help".
    StringTable partial;
    for (const auto& [id, text] : pack.Entries()) {
        if (id != 21301 && id != 21303) partial.Set(id, text);
    }
    SetActiveStringTable(partial);
    RecordingEvents events;
    QtDesktop desktop;
    desktop.SetEvents(&events);
    ASSERT_EQ(desktop.CreateMainWindow(), 0);
    QStringList titles;
    for (QAction* action : desktop.Window()->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, QStringList({"&Datei", "&Alignment", "&Einstellungen", "&Help"}));
    desktop.DestroyMainWindow();
    SetActiveStringTable(BuiltinStringTable());
}

TEST_F(MainWindowTest, MenuItemsSendCommandsAndOpeningAMenuAsksForEnabling) {
    // Triggering the action sends WM_COMMAND with the command id as wParam.
    window->Action(40013)->trigger();
    ASSERT_EQ(events.Of(WM_COMMAND).size(), 1U);
    EXPECT_EQ(events.Of(WM_COMMAND)[0].wParam, 40013U);

    events.onHandle = [this](uint32_t message, uintptr_t, intptr_t) {
        if (message == WM_INITMENU) {
            desktop.EnableMenuItem(40005, false);
        }
        return true;
    };
    // This finds the QMenu that holds item 40005. Emitting its aboutToShow stands for the user
    // opening it.
    QMenu* menu = window->Action(40005)->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu*>(window->Action(40005)->associatedObjects().front());
    ASSERT_NE(menu, nullptr);
    // The WM_INITMENU handler disables 40005 during this emit, so the change is visible right
    // after.
    emit menu->aboutToShow();
    EXPECT_EQ(events.Of(WM_INITMENU).size(), 1U);
    EXPECT_FALSE(window->Action(40005)->isEnabled());
}

TEST_F(MainWindowTest, KeysArriveAsVirtualKeysWithTheModifiersReadable) {
    desktop.ShowMaximized();
    bool ctrlSeen = false;
    bool altSeen = false;
    // Inside the handler for X's key-down, IsKeyDown must already report Control and Alt as held.
    events.onHandle = [&](uint32_t message, uintptr_t key, intptr_t) {
        if (message == WM_KEYDOWN && key == VK_X) {
            ctrlSeen = desktop.IsKeyDown(VK_CONTROL);
            altSeen = desktop.IsKeyDown(VK_MENU);
        }
        return true;
    };
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(ctrlSeen);
    EXPECT_TRUE(altSeen);

    // Clearing the record makes the down and up lists below cover only these three clicks.
    events.delivered.clear();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_F5);
    // The Control key itself arrives too, as it does on the classic desktop.
    std::vector<uintptr_t> downs;
    for (const auto& d : events.Of(WM_KEYDOWN)) {
        downs.push_back(d.wParam);
    }
    // Ctrl+A gives Control down before A; the ups below release A before Control.
    EXPECT_EQ(downs, (std::vector<uintptr_t>{VK_CONTROL, VK_A, VK_RETURN, VK_F5}));
    std::vector<uintptr_t> ups;
    for (const auto& d : events.Of(WM_KEYUP)) {
        ups.push_back(d.wParam);
    }
    EXPECT_EQ(ups, (std::vector<uintptr_t>{VK_A, VK_CONTROL, VK_RETURN, VK_F5}));
    EXPECT_TRUE(events.Of(WM_COMMAND).empty());  // Ctrl+A is not a menu shortcut
}

TEST_F(MainWindowTest, MouseButtonsArriveAsButtonMessages) {
    desktop.ShowMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(window->Client(), Qt::LeftButton);
    QTest::mouseDClick(window->Client(), Qt::LeftButton);
    QTest::mouseClick(window->Client(), Qt::RightButton);
    std::vector<uint32_t> buttons;
    for (const auto& d : events.delivered) {
        // Only button messages in this range are kept; moves and any other messages are dropped.
        if (d.message >= WM_LBUTTONDOWN && d.message <= WM_RBUTTONUP) {
            buttons.push_back(d.message);
        }
    }
    // A click, then a double click (its second press as the double-click message), then right.
    ASSERT_GE(buttons.size(), 5U);
    EXPECT_EQ(buttons[0], WM_LBUTTONDOWN);
    EXPECT_EQ(buttons[1], WM_LBUTTONUP);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), WM_LBUTTONDBLCLK), buttons.end());
    EXPECT_EQ(buttons[buttons.size() - 2], WM_RBUTTONDOWN);
    EXPECT_EQ(buttons.back(), WM_RBUTTONUP);
}

TEST_F(MainWindowTest, CloseAsksTheLogicAndTheWindowStays) {
    desktop.ShowMaximized();
    // Closing only sends WM_CLOSE. Whether the window goes is left to the logic.
    window->close();
    EXPECT_EQ(events.Of(WM_CLOSE).size(), 1U);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, MinimiseSwallowedByTheLogicPutsTheWindowBack) {
    desktop.ShowMaximized();
    // The logic consumes the minimise command without minimising, so the desktop puts the window
    // state back.
    events.onHandle = [](uint32_t message, uintptr_t, intptr_t) { return message != WM_SYSCOMMAND; };
    window->setWindowState(Qt::WindowMinimized);  // as the title bar's button does
    ASSERT_EQ(events.Of(WM_SYSCOMMAND).size(), 1U);
    EXPECT_EQ(events.Of(WM_SYSCOMMAND)[0].wParam, SC_MINIMIZE);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(desktop.IsMinimized());
}

TEST_F(MainWindowTest, MinimiseHandledByTheLogicStays) {
    desktop.ShowMaximized();
    // Here the logic minimises the window itself while handling the command, and the minimised
    // state is kept.
    events.onHandle = [this](uint32_t message, uintptr_t command, intptr_t) {
        if (message == WM_SYSCOMMAND && command == SC_MINIMIZE) {
            desktop.Minimize();
            return false;
        }
        return true;
    };
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(desktop.IsMinimized());
    // Our own state changes are no system commands.
    EXPECT_EQ(events.Of(WM_SYSCOMMAND).size(), 1U);
    desktop.ShowMaximized();
    // Neither the logic's Minimize nor the later ShowMaximized adds a system command; the count
    // stays at 1.
    EXPECT_EQ(events.Of(WM_SYSCOMMAND).size(), 1U);
}

TEST_F(MainWindowTest, TopmostFlagKeepsTheWindowShown) {
    desktop.ShowMaximized();
    // Changing a Qt window's flags hides it. The checks below require it to come back shown and
    // maximised, and without a system command.
    desktop.SetTopmost(true);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    desktop.SetTopmost(false);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(events.Of(WM_SYSCOMMAND).empty());
}

TEST_F(MainWindowTest, PaintGoesToTheLogicOnAWhiteClientArea) {
    // Later drawing covers earlier drawing, so pixel (1,1) shows the last, blue fill, while
    // (20,20) shows the grey that DrawScreen was given.
    events.onPaint = [](Canvas& canvas) {
        canvas.FillRect({0, 0, 10, 10}, {255, 0, 0});
        canvas.DrawScreen(ScreenKind::PatternDimmed, {200, 200, 200});
        canvas.FillRect({0, 0, 4, 4}, {0, 0, 255});
    };
    desktop.ShowMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->Client()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(20, 20), QColor(200, 200, 200));  // the screen's background
}

TEST_F(MainWindowTest, WaitCursorStaysOnlyWhileTheLogicAsksForIt) {
    desktop.ShowMaximized();
    bool wantWait = true;
    events.onHandle = [&](uint32_t message, uintptr_t, intptr_t) {
        // Each move sends WM_SETCURSOR. The wait cursor holds only while the handler keeps asking
        // for it, and the next move without a request gives the arrow back.
        if (message == WM_SETCURSOR && wantWait) {
            desktop.SetCursor(CursorKind::Wait);
        }
        return true;
    };
    QTest::mouseMove(window->Client(), QPoint(10, 10));
    EXPECT_EQ(window->Client()->cursor().shape(), Qt::WaitCursor);
    wantWait = false;
    QTest::mouseMove(window->Client(), QPoint(20, 20));
    EXPECT_EQ(window->Client()->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace zp
