// The overlay window during gain finding: black or white as the pattern asks, the notice
// centred in the colour of the tracking channel.
#include <gtest/gtest.h>

#include "tests/ui/screens/screen_test_support.h"

namespace zp::test {
namespace {

// Each case renders 800 x 600 and checks three things: both corners show the background, the
// text's ink box is centred within 6 pixels of (400, 300), and the two colours together cover
// every pixel, so no third colour is drawn.
TEST(GainOverlay, BackgroundFollowsThePatternAndTextTheChannel) {
    struct Case {
        int32_t patternKind;
        int32_t channel;
        QColor background;
        QColor text;
    };
    // Only the black pattern gives a black background; white, chessboard and corner give white.
    // The text is blue for channel 0, green for 1, and red for 2 and for 5.
    const Case cases[] = {
        {kPatternBlack, 0, QColor(0, 0, 0), QColor(0, 0, 255)},
        {kPatternBlack, 1, QColor(0, 0, 0), QColor(0, 255, 0)},
        {kPatternWhite, 2, QColor(255, 255, 255), QColor(255, 0, 0)},
        {kPatternChessboard, 1, QColor(255, 255, 255), QColor(0, 255, 0)},
        {kPatternCorner, 5, QColor(255, 255, 255), QColor(255, 0, 0)},
    };
    FakeScreenSource source;
    ScreenTools tools;
    for (const Case& c : cases) {
        source.pattern.patternKind = c.patternKind;
        source.channel = c.channel;
        const QImage screen = Render(ScreenKind::GainOverlay, source, tools, QSize(800, 600));
        EXPECT_EQ(At(screen, 0, 0), c.background) << c.patternKind;
        EXPECT_EQ(At(screen, 799, 599), c.background) << c.patternKind;
        // ColourBounds gives the smallest rectangle holding the text colour; a null rectangle
        // means no text was drawn.
        const QRect ink = ColourBounds(screen, screen.rect(), c.text);
        ASSERT_FALSE(ink.isNull()) << c.patternKind << "/" << c.channel;
        EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 400.0, 6.0);
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, 300.0, 6.0);
        // Only the two colours: background and text.
        EXPECT_EQ(CountColour(screen, screen.rect(), c.background) + CountColour(screen, screen.rect(), c.text),
                  800 * 600);
        // The kind and the channel go into the file name, so each case keeps its own picture.
        SaveScreenshot(screen, QString("gain_overlay_kind%1_channel%2").arg(c.patternKind).arg(c.channel));
    }
}

// The background at (5, 5) stays white, while cell (1, 0), which the plain board draws black, is
// neither black nor white.
TEST(PatternDimmed, DrawsTheBoardDimmed) {
    FakeScreenSource source;
    source.LayOutBoard();
    ScreenTools tools;
    const QImage screen = Render(ScreenKind::PatternDimmed, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "pattern_dimmed");
    EXPECT_EQ(At(screen, 5, 5), QColor(255, 255, 255));
    // Cell (1, 0) from (137, 49) is drawn light grey, not black.
    const QColor cell = At(screen, 150, 60);
    EXPECT_NE(cell, QColor(0, 0, 0));
    EXPECT_NE(cell, QColor(255, 255, 255));
}

// Here the splash only fills with the colour passed in, so all 200 x 100 pixels are (1, 2, 3).
TEST(SplashScreen, IsLeftToTheDesktopLayerAndOnlyFilledHere) {
    FakeScreenSource source;
    ScreenTools tools;
    const QImage screen = Render(ScreenKind::Splash, source, tools, QSize(200, 100), PaintColour{1, 2, 3});
    EXPECT_EQ(CountColour(screen, screen.rect(), QColor(1, 2, 3)), 200 * 100);
}

}  // namespace
}  // namespace zp::test
