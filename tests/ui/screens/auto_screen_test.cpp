// The auto alignment screen after the user started: the pattern, and in the sweep the corner
// panel with the found corners, the sweep's percent and the gain notice.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "tests/ui/screens/screen_test_support.h"
#include "ui/screens/auto_screen.h"
#include "workflows/mode_state.h"

namespace zp::test {
namespace {

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kCornerGrey(80, 80, 80);  // corner panel's brush for coverage status 0

// The 1024 x 768 desktop with the board laid out on it: node (1, 1) = (137, 167), so the panel
// is trunc(0.9 * 137) = 123 wide and 768 * 123 / 1024 = 92 high; camera to panel scale
// 123 / 320 = 0.384375, offsets 0 and 46 - 120 * 0.384375 = -0.125.
class AutoScreen : public ::testing::Test {
protected:
    void SetUp() override {
        source.LayOutBoard();
        source.modes = {ModeAutoAlign, 3, 0};
        source.pattern.patternKind = kPatternChessboard;
        CornerGrid grid;
        grid.points[0] = {80.0f, 60.0f};  // upright y 180: panel (30.75, 69.06) -> (31, 69)
        grid.count = 1;
        source.feed.StoreCorners(grid);
        SweepProgress sweep;
        sweep.running = true;
        sweep.value = 100;
        sweep.minimum = 0;
        sweep.maximum = 100;
        source.feed.StoreSweep(sweep);
    }

    static QRect PanelBox() { return QRect(2, 2, 123 - 4, 92 - 4); }

    FakeScreenSource source;
    ScreenTools tools;
};

TEST_F(AutoScreen, SweepShowsCornersUprightInThePanel) {
    const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "auto_sweep");
    EXPECT_EQ(tools.panel.Geometry().width, 123);
    EXPECT_EQ(tools.panel.Geometry().height, 92);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            EXPECT_EQ(At(screen, 31 + dx, 69 + dy), kCornerGrey) << dx << "," << dy;
        }
    }
    EXPECT_NE(At(screen, 31, 23), kCornerGrey) << "camera y must be turned upright";
    // The panel's own background outside the corner marks.
    EXPECT_EQ(At(screen, 100, 80), QColor(255, 250, 220));
    // The board lies below it: the first black cell is (1, 0) from (137, 49).
    EXPECT_EQ(At(screen, 150, 60), QColor(0, 0, 0));
}

TEST_F(AutoScreen, DownwardSweepAtTuneMaxShowsZeroPercent) {
    source.tuneStep = -20;
    const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "auto_sweep_zero_percent");
    const QRect ink = ColourBounds(screen, QRect(0, 0, 123, 92), kRed);
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(PanelBox().contains(ink)) << "inside the panel shrunk by 2";
    const QFontMetrics metrics(PlainFont());
    EXPECT_LT(ink.top(), 2 + metrics.height()) << "on the first line of the box";
    EXPECT_LE(ink.width(), metrics.horizontalAdvance("0%"));
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 2 + 119 / 2.0, 3.0) << "centred";

    // The same sweep counted upwards is at 100 %: a wider text.
    source.tuneStep = 20;
    const QImage full = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    const QRect fullInk = ColourBounds(full, QRect(0, 0, 123, 92), kRed);
    EXPECT_GT(fullInk.width(), ink.width());
    EXPECT_GT(fullInk.width(), metrics.horizontalAdvance("0%"));
}

TEST_F(AutoScreen, SweepShowsTheGainNoticeInGreyInTheStatusLine) {
    const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    EXPECT_GT(CountColour(screen, QRect(200, 1, 624, 39), QColor(128, 128, 128)), 30);
    EXPECT_EQ(CountColour(screen, QRect(200, 1, 624, 39), QColor(0, 0, 0)), 0);
}

TEST_F(AutoScreen, OtherStepsShowOnlyThePattern) {
    struct Case {
        int32_t step;
        int32_t kind;
        bool panel;
    };
    const Case cases[] = {
        {2, kPatternWhite, false}, {2, kPatternBlack, false}, {4, kPatternChessboard, false},
        {5, kPatternWhite, false}, {5, kPatternChessboard, true}, {6, kPatternQuadrantFirst, false},
    };
    for (const Case& c : cases) {
        source.modes.autoStep = c.step;
        source.pattern.patternKind = c.kind;
        const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
        EXPECT_EQ(At(screen, 31, 69) == kCornerGrey, c.panel) << "step " << c.step << " kind " << c.kind;
        EXPECT_EQ(CountColour(screen, QRect(0, 0, 1024, 92), kRed), 0) << "no percent in step " << c.step;
        EXPECT_EQ(CountColour(screen, QRect(200, 1, 624, 39), QColor(128, 128, 128)), 0) << c.step;
    }
    source.modes.autoStep = 2;
    source.pattern.patternKind = kPatternBlack;
    const QImage black = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    EXPECT_EQ(CountColour(black, black.rect(), QColor(0, 0, 0)), 1024 * 768);
}

TEST_F(AutoScreen, SweepProgressDrawsNothingWithoutARange) {
    SweepProgress sweep;
    sweep.value = 10;
    sweep.minimum = 10;
    sweep.maximum = 10;
    source.feed.StoreSweep(sweep);
    const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    EXPECT_EQ(CountColour(screen, QRect(0, 0, 123, 92), kRed), 0);
}

// While the alignment waits for cells hidden by someone in front of the screen, the request to
// step aside stands in black in the status line over every pattern the wait shows; it goes with
// the wait.
TEST_F(AutoScreen, HiddenCellsWaitAsksToStepAsideInTheStatusLine) {
    const QRect statusLine(200, 1, 624, 39);
    for (int32_t kind : {kPatternWhite, kPatternBlack, kPatternChessboard}) {
        source.modes.autoStep = 7;
        source.pattern.patternKind = kind;
        source.feed.StoreHiddenCellsWait(true);
        const QImage waiting = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
        if (kind == kPatternChessboard) SaveScreenshot(waiting, "auto_hidden_cells_wait");
        EXPECT_GT(CountColour(waiting, statusLine, QColor(0, 0, 0)), 30) << "kind " << kind;
        EXPECT_GT(CountColour(waiting, statusLine, kWhite), 1000) << "kind " << kind;
        source.feed.StoreHiddenCellsWait(false);
        const QImage after = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
        const QColor patternColour = kind == kPatternBlack ? QColor(0, 0, 0) : kWhite;
        EXPECT_EQ(CountColour(after, QRect(200, 1, 624, 39), patternColour), 624 * 39) << "kind " << kind;
    }
}

}  // namespace
}  // namespace zp::test
