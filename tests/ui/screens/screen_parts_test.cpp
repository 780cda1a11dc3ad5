// The small rules the screens are built from: number filling, sweep percent, hot mark size,
// overlay text colour, status background and the illustrations.
#include <gtest/gtest.h>

#include <QPainter>

#include "tests/ui/screens/screen_test_support.h"
#include "ui/screens/auto_screen.h"
#include "ui/screens/gain_overlay.h"
#include "ui/screens/illustrations.h"
#include "ui/screens/screen_text.h"
#include "ui/screens/status_line.h"
#include "ui/screens/tracking_screen.h"
#include "workflows/mode_state.h"

namespace zp::test {
namespace {

// %d and %Nd take the numbers in order. %% becomes %, while other conversions, flagged forms and a
// trailing % are copied as written. A %d past the end of the list becomes empty: "%d %d %d" with
// {1} gives "1", then a space and nothing, twice, which is "1  ".
TEST(FillNumbers, TakesNumbersInOrderAndNeverReadsPastThem) {
    struct Case {
        const char* pattern;
        std::vector<int> numbers;
        const char* expected;
    };
    const Case cases[] = {
        {"done %2d lost %2d", {3, 12}, "done  3 lost 12"},
        {"%d of %d", {7, 9}, "7 of 9"},
        {"%2d", {123}, "123"},            // wider than the width: whole number
        {"100%% and %d", {5}, "100% and 5"},
        {"%s and %x stay", {1}, "%s and %x stay"},
        {"%d %d %d", {1}, "1  "},          // a number missing: empty
        {"trailing %", {1}, "trailing %"},
        {"%-5d", {1}, "%-5d"},             // flags are not numbers
        {"%d", {-4}, "-4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillNumbers(c.pattern, c.numbers), c.expected) << c.pattern;
    }
}

// The percent is the distance from the sweep's start, times 100, divided by the range and
// truncated. An upward sweep starts at tuneMin, and a step of 0 or less starts at tuneMax. For
// example, 60 downward in 0..100 gives (100 - 60) * 100 / 100 = 40. Equal ends give nullopt.
TEST(SweepPercent, CountsFromTheStartOfTheSweepDirection) {
    struct Case {
        int32_t value, tuneMin, tuneMax, tuneStep;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {0, 0, 100, 20, 0},
        {50, 0, 100, 20, 50},
        {100, 0, 100, 20, 100},
        {100, 0, 100, -20, 0},   // a downward sweep starts at tuneMax
        {0, 0, 100, -20, 100},
        {60, 0, 100, -20, 40},
        {100, 0, 100, 0, 0},     // step 0 counts as downward
        {-5, -10, 20, 20, 16},   // 5 * 100 / 30, truncated
        {10, 10, 10, 20, std::nullopt},  // no range: nothing to show
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SweepPercent(c.value, c.tuneMin, c.tuneMax, c.tuneStep), c.expected)
            << c.value << " in " << c.tuneMin << "..." << c.tuneMax << " step " << c.tuneStep;
    }
}

// The cases fit client size divided by region size, halved with truncation, and raised to at least
// 2 on each axis. For example, 1920 / 320 = 6 gives 3; 1024 / 100 = 10 gives 5; 768 / 50 = 15
// gives 7; and 400 / 320 = 1 gives 0, which is raised to 2.
TEST(HotMarkHalfSize, IsHalfACameraPixelOfTheClientAndAtLeastTwo) {
    struct Case {
        int clientWidth, clientHeight, roiWidth, roiHeight, hx, hy;
    };
    const Case cases[] = {
        {400, 300, 320, 240, 2, 2},     // narrower than twice the region: 4-pixel marks
        {639, 479, 320, 240, 2, 2},
        {1280, 960, 320, 240, 2, 2},
        {1920, 1440, 320, 240, 3, 3},
        {2560, 960, 320, 240, 4, 2},
        {1024, 768, 100, 50, 5, 7},
    };
    for (const Case& c : cases) {
        const QSize half = HotMarkHalfSize(QRect(0, 0, c.clientWidth, c.clientHeight),
                                           cv::Rect(0, 0, c.roiWidth, c.roiHeight));
        EXPECT_EQ(half, QSize(c.hx, c.hy)) << c.clientWidth << "x" << c.clientHeight;
    }
}

// Channel 0 and -1 give blue, 1 gives green, and 2 and 3 give red.
TEST(GainOverlay, TextColourFollowsTheTrackingChannel) {
    EXPECT_EQ(ChannelTextColour(0), QColor(0, 0, 255));
    EXPECT_EQ(ChannelTextColour(1), QColor(0, 255, 0));
    EXPECT_EQ(ChannelTextColour(2), QColor(255, 0, 0));
    EXPECT_EQ(ChannelTextColour(3), QColor(255, 0, 0));
    EXPECT_EQ(ChannelTextColour(-1), QColor(0, 0, 255));
}

// The mode triple reads mode, auto step, manual step. The background is grey only for auto step 1
// in auto mode or manual step 1 in manual mode; tracking stays white whatever its steps.
TEST(StatusLine, BackgroundIsGreyOnlyWhileAnAlignmentWaitsForTheUser) {
    const QColor grey(200, 200, 200);
    const QColor white(255, 255, 255);
    EXPECT_EQ(StatusBackgroundColour({ModeAutoAlign, 1, 0}), grey);
    EXPECT_EQ(StatusBackgroundColour({ModeAutoAlign, 3, 0}), white);
    EXPECT_EQ(StatusBackgroundColour({ModeManualAlign, 0, 1}), grey);
    EXPECT_EQ(StatusBackgroundColour({ModeManualAlign, 0, 2}), white);
    EXPECT_EQ(StatusBackgroundColour({ModeManualAlign, 1, 5}), white);  // the auto step does not count
    EXPECT_EQ(StatusBackgroundColour({ModeTrack, 1, 1}), white);
}

// ShowStatus keeps the text in the source with a newline added. nullopt empties it and paints only
// the grey background for auto step 1, leaving the magenta fill outside the status line untouched.
TEST(StatusLine, ShowStatusRemembersTheTextWithALineBreakAndNoneEmptiesIt) {
    FakeScreenSource source;
    source.modes = {ModeAutoAlign, 1, 0};
    QImage image(1024, 100, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setFont(PlainFont());
    ShowStatus(painter, source, std::string("Hello"));
    EXPECT_EQ(source.rememberedStatus, "Hello\n");
    ShowStatus(painter, source, std::nullopt);
    painter.end();
    EXPECT_EQ(source.rememberedStatus, "");
    // After "none" the status line holds only its background.
    const QRect line(400, 1, 224, 39);
    EXPECT_EQ(CountColour(image, line, QColor(200, 200, 200)), line.width() * line.height());
    EXPECT_EQ(At(image, 399, 5), QColor(255, 0, 255));  // nothing outside it
}

// The block is as wide as its widest line and is centred in the 400-wide line that starts at x =
// 100, so its left edge is 100 + (400 - width) / 2. The first line starts within one font height
// of the top at y = 10.
TEST(StatusLine, TextBlockIsCentredInTheStatusLineAndStartsAtItsTop) {
    FakeScreenSource source;
    source.modes = {ModeTrack, 0, 0};
    source.statusLine = {100, 10, 500, 60};
    QImage image(600, 100, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setFont(PlainFont());
    DrawStatusText(painter, source, "WWWW\nW", QColor(0, 0, 0));
    const QFontMetrics metrics(painter.font());
    painter.end();
    const QRect ink = ColourBounds(image, image.rect(), QColor(0, 0, 0));
    ASSERT_FALSE(ink.isNull());
    // The block is as wide as its widest line; both lines start at its left edge.
    const int blockWidth = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, "WWWW\nW").width();
    const int blockLeft = 100 + (400 - blockWidth) / 2;
    EXPECT_NEAR(ink.left(), blockLeft, 2);
    EXPECT_LE(ink.right(), blockLeft + blockWidth);
    EXPECT_GE(ink.top(), 10);
    EXPECT_LT(ink.top(), 10 + metrics.height());
    EXPECT_GT(ink.bottom(), 10 + metrics.height());  // the second line
    // In tracking mode white fills the whole line, even below the text.
    EXPECT_EQ(At(image, 101, 58), QColor(255, 255, 255));  // background over the whole line
}

// Each illustration is a 96 x 96, 8-bit indexed image. DrawTransparent leaves pixels of the key
// colour showing the green below and copies every other pixel exactly.
TEST(Illustrations, AreSmallIndexedPicturesWithATransparentKeyColour) {
    for (int id : {kIllustrationAutoId, kIllustrationManualId}) {
        const QImage image = MakeIllustration(id);
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), QSize(96, 96));
        EXPECT_EQ(image.format(), QImage::Format_Indexed8);
        EXPECT_EQ(image.depth(), 8);
        // Drawn transparently over green, the key pixels stay green and the rest is the picture.
        QImage target(96, 96, QImage::Format_RGB32);
        target.fill(QColor(0, 200, 0));
        QPainter painter(&target);
        DrawTransparent(painter, 0, 0, image);
        painter.end();
        // The key colour is taken from the top-left pixel.
        const QRgb key = image.pixel(0, 0);
        int keyPixels = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                if (image.pixel(x, y) == key) {
                    ++keyPixels;
                    ASSERT_EQ(At(target, x, y), QColor(0, 200, 0)) << id << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(target.pixel(x, y), image.pixel(x, y)) << id << " at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(keyPixels, 0);
        EXPECT_LT(keyPixels, 96 * 96 / 2) << "the picture fills most of its square";
        SaveScreenshot(image.convertToFormat(QImage::Format_RGB32), QString("illustration_%1").arg(id));
    }
    // The two ids give different pictures, and an id with no illustration, such as 132, gives a
    // null image.
    EXPECT_NE(MakeIllustration(kIllustrationAutoId), MakeIllustration(kIllustrationManualId));
    EXPECT_TRUE(MakeIllustration(132).isNull());
}

}  // namespace
}  // namespace zp::test
