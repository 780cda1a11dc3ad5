/*
 * Covers the button test window in two layers: ButtonTestState's counting rules in isolation, and
 * then the real window driven by synthetic Qt key, wheel and mouse events. A press marks its cell
 * as pressed but counts only on release, and repeated key-downs while a key is held add nothing.
 * The window fixture shows an owner window, opens the test modally over it, and closes it
 * afterwards. Further tests check that Escape's release closes the window, that counts and the
 * last pressed cell survive reopening, that help lines are cut to 259 characters, and that the
 * cell layout forms two touching columns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <QWheelEvent>

#include "screenshots.h"
#include "ui/button_test_window.h"

namespace zp {
namespace {

// sendEvent delivers the event synchronously and skips the queue, so the state can be checked on
// the very next line; the autoRepeat flag imitates a held key.
void SendKey(QWidget* window, Qt::Key key, bool down, bool autoRepeat = false) {
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(window, &event);
}

// The wheel event is placed at (10, 10) in window coordinates with a vertical angle delta only;
// 120 is one notch in Qt's eighths-of-a-degree units.
void SendWheel(QWidget* window, int delta) {
    const QPointF at(10, 10);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &event);
}

// Takes a snapshot of the press count of every cell, so that tests compare counts before and after
// instead of assuming zero.
std::array<int, kButtonTestCells> Counts(const ButtonTestState& state) {
    std::array<int, kButtonTestCells> counts{};
    for (int i = 0; i < kButtonTestCells; ++i) counts[static_cast<std::size_t>(i)] = state.Cell(i).presses;
    return counts;
}

// The counting rules alone.
TEST(ButtonTestCounting, HeldKeyCountsOnceOnRelease) {
    ButtonTestState state;
    // OnKey returns the index of the cell it changed, 4 for F5, or -1 when nothing changed; the
    // key-down sets pressed but adds no count.
    EXPECT_EQ(state.OnKey(kVkF5, true), 4);
    EXPECT_TRUE(state.Cell(4).pressed);
    EXPECT_EQ(state.Cell(4).presses, 0);
    // Further key-downs while the key is held change nothing and return -1.
    for (int repeat = 0; repeat < 5; ++repeat) EXPECT_EQ(state.OnKey(kVkF5, true), -1);
    EXPECT_EQ(state.OnKey(kVkF5, false), 4);
    EXPECT_FALSE(state.Cell(4).pressed);
    EXPECT_EQ(state.Cell(4).presses, 1);
    EXPECT_EQ(state.OnKey(kVkF5, false), -1);  // a second release changes nothing
    EXPECT_EQ(state.Cell(4).presses, 1);
}

TEST(ButtonTestCounting, EachInputDrivesItsCell) {
    struct Case {
        const char* what;
        std::function<void(ButtonTestState&)> press;
        int cell;
        int presses;
    };
    // Cells in order: left button 0, right button 1, wheel away 2, wheel toward 3, F5 4, F11 5,
    // Enter 6, Print Screen 7; a zero wheel delta counts as toward.
    const Case cases[] = {
        {"left", [](ButtonTestState& s) { s.OnMouseButton(false, true), s.OnMouseButton(false, false); }, 0, 1},
        {"right", [](ButtonTestState& s) { s.OnMouseButton(true, true), s.OnMouseButton(true, false); }, 1, 1},
        {"wheel away", [](ButtonTestState& s) { s.OnWheel(120); }, 2, 1},
        {"wheel toward", [](ButtonTestState& s) { s.OnWheel(-120); }, 3, 1},
        {"zero wheel", [](ButtonTestState& s) { s.OnWheel(0); }, 3, 1},
        {"F11", [](ButtonTestState& s) { s.OnKey(kVkF11, true), s.OnKey(kVkF11, false); }, 5, 1},
        {"Enter", [](ButtonTestState& s) { s.OnKey(kVkReturn, true), s.OnKey(kVkReturn, false); }, 6, 1},
        // Print Screen counts once a press, whether the desktop delivers its key-down or not.
        {"PrtScr", [](ButtonTestState& s) { s.OnKey(kVkSnapshot, true), s.OnKey(kVkSnapshot, false); }, 7, 1},
        {"PrtScr up only", [](ButtonTestState& s) { s.OnKey(kVkSnapshot, false); }, 7, 1},
        {"PrtScr held", [](ButtonTestState& s) {
             // Two key-downs before one release still count a single press.
             s.OnKey(kVkSnapshot, true), s.OnKey(kVkSnapshot, true), s.OnKey(kVkSnapshot, false);
         }, 7, 1},
        {"PrtScr twice", [](ButtonTestState& s) {
             for (int i = 0; i < 2; ++i) s.OnKey(kVkSnapshot, true), s.OnKey(kVkSnapshot, false);
         }, 7, 2},
    };
    for (const Case& c : cases) {
        ButtonTestState state;
        c.press(state);
        for (int cell = 0; cell < kButtonTestCells; ++cell) {
            // Every other cell must stay at zero, and no cell may be left marked as pressed.
            EXPECT_EQ(state.Cell(cell).presses, cell == c.cell ? c.presses : 0) << c.what << " cell " << cell;
            EXPECT_FALSE(state.Cell(cell).pressed) << c.what;
        }
        EXPECT_EQ(state.LastPressed(), c.cell) << c.what;
    }
}

class ButtonTestWindowTest : public ::testing::Test {
protected:
    // The owner is shown first because the window opens as modal to it; OpenButtonTestWindow
    // returns the open window, or nullptr once it is closed.
    void SetUp() override {
        owner.resize(800, 600);
        owner.show();
        ASSERT_TRUE(OpenButtonTest(&owner, strings, "ZorvanePen"));
        window = OpenButtonTestWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        CloseButtonTest();
        // Processing events lets the close finish before the next test opens the window again.
        QApplication::processEvents();
    }

    StringTable strings = BuiltinStringTable();
    QMainWindow owner;
    ButtonTestWindow* window = nullptr;
};

TEST_F(ButtonTestWindowTest, HeldF5CountsOnePressOnRelease) {
    // Counts carry over between openings, so expectations are relative to the value read before
    // the keys are sent.
    const int before = window->State().Cell(4).presses;
    SendKey(window, Qt::Key_F5, true);
    EXPECT_TRUE(window->State().Cell(4).pressed);
    // X11 reports a held key as auto-repeated release and press pairs.
    for (int repeat = 0; repeat < 4; ++repeat) {
        SendKey(window, Qt::Key_F5, false, true);
        SendKey(window, Qt::Key_F5, true, true);
    }
    // The auto-repeated release and press pairs add nothing; only the final real release counts.
    EXPECT_EQ(window->State().Cell(4).presses, before);
    SendKey(window, Qt::Key_F5, false);
    EXPECT_EQ(window->State().Cell(4).presses, before + 1);
    EXPECT_FALSE(window->State().Cell(4).pressed);
    EXPECT_EQ(window->State().LastPressed(), 4);
}

TEST_F(ButtonTestWindowTest, OneWheelNotchEachWayCountsInBothAndLeavesTheLastRed) {
    const auto before = Counts(window->State());
    SendWheel(window, 120);
    SendWheel(window, -120);
    const auto after = Counts(window->State());
    EXPECT_EQ(after[2], before[2] + 1);
    EXPECT_EQ(after[3], before[3] + 1);
    EXPECT_EQ(window->State().LastPressed(), 3);

    // The count of the last cell is drawn in red, the others in dark grey.
    const QImage shot = window->grab().toImage();
    auto hasColour = [&shot](const QRect& rect, QColor colour) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (shot.pixelColor(x, y) == colour) return true;
            }
        }
        return false;
    };
    // grab() returns device pixels while the layout is in logical pixels, so each rect is scaled
    // by the ratio and shrunk by 3 pixels per side to keep its border out of the search.
    const qreal ratio = shot.devicePixelRatio();
    auto scaled = [ratio](const QRect& r) {
        return QRect((r.topLeft() * ratio), r.size() * ratio).adjusted(3, 3, -3, -3);
    };
    // Cell 3, the last one pressed, shows red; cell 2 shows dark grey and no red.
    EXPECT_TRUE(hasColour(scaled(window->Layout().count[3]), QColor(255, 0, 0)));
    EXPECT_FALSE(hasColour(scaled(window->Layout().count[2]), QColor(255, 0, 0)));
    EXPECT_TRUE(hasColour(scaled(window->Layout().count[2]), QColor(64, 64, 64)));
}

TEST_F(ButtonTestWindowTest, ALetterChangesNothing) {
    SendWheel(window, 120);
    const auto before = Counts(window->State());
    const int last = window->State().LastPressed();
    // A letter key maps to no cell, so neither the counts nor LastPressed change.
    QTest::keyClick(window, Qt::Key_A);
    SendKey(window, Qt::Key_Escape, true);  // only the release of Escape does something
    EXPECT_EQ(Counts(window->State()), before);
    EXPECT_EQ(window->State().LastPressed(), last);
    // Escape only went down, so the window is still open.
    EXPECT_EQ(OpenButtonTestWindow(), window);
}

TEST_F(ButtonTestWindowTest, MouseButtonsCountOnTheirRelease) {
    const auto before = Counts(window->State());
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
    // A left-button press marks cell 0 as pressed before its release counts it.
    EXPECT_TRUE(window->State().Cell(0).pressed);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(20, 20));
    const auto after = Counts(window->State());
    EXPECT_EQ(after[0], before[0] + 1);
    EXPECT_EQ(after[1], before[1] + 1);
    // The right click came last, so cell 1 is the last pressed.
    EXPECT_EQ(window->State().LastPressed(), 1);
}

TEST_F(ButtonTestWindowTest, BlocksTheOwnerUntilEscapeAndKeepsCountsForTheNextOpening) {
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZorvanePen"));

    // Enter counts on cell 6, which becomes the last pressed cell checked after reopening.
    QTest::keyClick(window, Qt::Key_Return);
    const auto counts = Counts(window->State());
    // Releasing Escape closes the window; processEvents lets the close complete.
    SendKey(window, Qt::Key_Escape, false);
    QApplication::processEvents();
    EXPECT_EQ(OpenButtonTestWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    ASSERT_TRUE(OpenButtonTest(&owner, strings, "ZorvanePen"));
    window = OpenButtonTestWindow();
    ASSERT_NE(window, nullptr);
    // Reopening restores both the counts and the last pressed cell.
    EXPECT_EQ(Counts(window->State()), counts);
    EXPECT_EQ(window->State().LastPressed(), 6);

    // A second open request while it is open brings the same window forward.
    EXPECT_TRUE(OpenButtonTest(&owner, strings, "ZorvanePen"));
    EXPECT_EQ(OpenButtonTestWindow(), window);

    window->close();  // the close box
    QApplication::processEvents();
    // Closing through the window itself also clears the open window.
    EXPECT_EQ(OpenButtonTestWindow(), nullptr);
}

TEST(ButtonTestHelp, EachLineIsCutAt259Characters) {
    StringTable pack;  // a language pack with overlong help lines
    // 300 characters are cut to 259.
    pack.Set(kButtonTestHelpFirst, std::string(300, 'a'));
    // 250 'b' plus 20 'c' keeps 250 'b' and only 9 'c', filling the 259-character limit.
    pack.Set(kButtonTestHelpSecond, std::string(250, 'b') + std::string(20, 'c'));
    // The help text is a newline, the first line, a blank line, the second line and a closing
    // newline.
    const QString expected = QStringLiteral("\n") + QString(259, QLatin1Char('a')) + QStringLiteral("\n\n") +
                             QString(250, QLatin1Char('b')) + QString(9, QLatin1Char('c')) + QStringLiteral("\n");
    EXPECT_EQ(ButtonTestHelpText(pack), expected);
}

TEST_F(ButtonTestWindowTest, HelpTextAndLayout) {
    EXPECT_EQ(ButtonTestHelpText(strings),
              QStringLiteral("\n1.Please check whether the pen and sensor are paired. If not, please pair them now."
                             "\n\n2.If cursor is not moving, please check the battery in the pen.\n"));
    const ButtonTestLayout& layout = window->Layout();
    // The window is sized exactly to the layout's client area.
    EXPECT_EQ(window->size(), layout.client);
    EXPECT_GE(layout.client.width(), layout.help.width());
    for (int cell = 0; cell < kButtonTestCells; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        const QRect& outer = layout.outer[i];
        EXPECT_GT(outer.top(), layout.help.bottom()) << cell;
        EXPECT_TRUE(QRect(QPoint(0, 0), layout.client).contains(outer)) << cell;
        // Two columns, row by row.
        EXPECT_EQ(outer.top(), layout.outer[static_cast<std::size_t>(cell & ~1)].top()) << cell;
        if (cell % 2 == 1) {
            // An odd cell starts at the pixel right after its left neighbour ends.
            EXPECT_EQ(outer.left(), layout.outer[i - 1].right() + 1) << cell;
        }
        if (cell >= 2) {
            // Each row starts directly below the row above it.
            EXPECT_EQ(outer.top(), layout.outer[i - 2].bottom() + 1) << cell;
        }
        // The name takes a third of the cell's width, and the name and count together fill the
        // whole cell.
        EXPECT_EQ(layout.name[i].width(), outer.width() / 3) << cell;
        EXPECT_EQ(layout.name[i].united(layout.count[i]), outer) << cell;
    }
    SendWheel(window, 120);
    QTest::keyPress(window, Qt::Key_F11);  // held: drawn sunken
    // The screenshot is saved while F11 is still held, so its cell appears pressed.
    EXPECT_TRUE(test::SaveScreenshot(*window, QStringLiteral("button_test_window")));
    QTest::keyRelease(window, Qt::Key_F11);
}

}  // namespace
}  // namespace zp
