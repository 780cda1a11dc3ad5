// The manual alignment dot screen: the nine dots on white, the counters of done and lost
// inputs in black, or the red warning after pressing on the same place again and again.
#include <gtest/gtest.h>

#include <QPainter>

#include "tests/ui/screens/screen_test_support.h"
#include "ui/screens/manual_screen.h"
#include "workflows/mode_state.h"

namespace zp::test {
namespace {

class ManualScreen : public ::testing::Test {
protected:
    void SetUp() override {
        source.LayOutBoard();  // cells 125 x 118 from (12, 49)
        source.modes = {ModeManualAlign, 0, 5};
        source.clientOrigin = {0, 20};
        dots.dots.grid.points[0] = {100.0f, 80.0f};   // done
        dots.dots.grid.points[6] = {150.0f, 80.0f};   // done
        dots.dots.grid.points[14] = {100.0f, 120.0f}; // done
        dots.dots.grid.points[34] = {-1.0f, -1.0f};   // lost
        dots.dots.grid.points[28] = {-1.0f, -1.0f};   // lost
        dots.dots.validCount = 3;
        dots.dots.skippedCount = 2;
        dots.dots.current = 17;
        source.feed.StoreDots(dots);
    }

    // The status text as the screen must show it, drawn on white at the status line.
    QImage ExpectedText(const std::string& text, const QColor& colour) const {
        QImage image(1024, 100, QImage::Format_RGB32);
        image.fill(QColor(255, 255, 255));
        QPainter painter(&image);
        painter.setFont(PlainFont());
        painter.setPen(colour);
        const DesktopRect& s = source.statusLine;
        painter.drawText(QRect(s.left, s.top, s.Width(), s.Height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromStdString(text));
        return image;
    }

    FakeScreenSource source;
    ScreenTools tools;
    ManualDots dots;
};

TEST_F(ManualScreen, ShowsTheCountersOfDoneAndLostInputsInBlack) {
    const QImage screen = Render(ScreenKind::ManualAlign, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "manual_dots");
    const std::string expected =
        "Green: Input target (Please aim to green dot center then input)\nGray:Input done  3\n"
        "Blue: Input lost  2\nRed:Wait input";
    EXPECT_EQ(ManualDotsStatus(source, dots).text, expected);
    EXPECT_EQ(ManualDotsStatus(source, dots).colour, QColor(0, 0, 0));
    EXPECT_EQ(screen.copy(0, 0, 1024, 100), ExpectedText(expected, QColor(0, 0, 0)));
}

TEST_F(ManualScreen, WarnsInRedAfterFiveFramesOnTheSamePlace) {
    struct Case {
        int32_t samePlaceFrames;
        bool warning;
    };
    for (const Case c : {Case{0, false}, Case{4, false}, Case{5, true}, Case{9, true}}) {
        dots.samePlaceFrames = c.samePlaceFrames;
        source.feed.StoreDots(dots);
        const QImage screen = Render(ScreenKind::ManualAlign, source, tools, QSize(1024, 768));
        const ManualStatus status = ManualDotsStatus(source, dots);
        if (c.warning) {
            EXPECT_EQ(status.text, source.texts[20306]);
            EXPECT_EQ(status.colour, QColor(255, 0, 0));
            EXPECT_EQ(screen.copy(0, 0, 1024, 100), ExpectedText(source.texts[20306], QColor(255, 0, 0)))
                << c.samePlaceFrames;
            if (c.samePlaceFrames == 5) SaveScreenshot(screen, "manual_double_input");
        } else {
            EXPECT_EQ(CountColour(screen, QRect(0, 0, 1024, 100), QColor(255, 0, 0)), 0) << c.samePlaceFrames;
            EXPECT_GT(CountColour(screen, QRect(0, 0, 1024, 100), QColor(0, 0, 0)), 100) << c.samePlaceFrames;
        }
    }
}

TEST_F(ManualScreen, DrawsTheDotsAtTheBoardNodesInClientCoordinates) {
    const QImage screen = Render(ScreenKind::ManualAlign, source, tools, QSize(1024, 768));
    // Dot d at node (d % 7 + 1, d / 7 + 1); screen y moved up by the client origin's 20.
    EXPECT_EQ(At(screen, 512 + 6, 403 - 20 + 6), QColor(0, 255, 0)) << "dot 17, the current one";
    EXPECT_EQ(At(screen, 137 + 6, 167 - 20 + 6), QColor(128, 128, 128)) << "dot 0, done";
    EXPECT_EQ(At(screen, 887 + 6, 639 - 20 + 6), QColor(0, 0, 128)) << "dot 34, lost";
    EXPECT_EQ(At(screen, 512 + 6, 167 - 20 + 6), QColor(255, 0, 0)) << "dot 3, waiting";
    EXPECT_EQ(At(screen, 300, 300), QColor(255, 255, 255));
    // The status buffer is the waiting screens' business.
    EXPECT_EQ(source.rememberedStatus, "(untouched)");
}

}  // namespace
}  // namespace zp::test
