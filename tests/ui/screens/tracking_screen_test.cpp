// The tracking screen: the 40-pixel grid, the yellow hot marks, the slow-response notice and
// the tracking status.
#include <gtest/gtest.h>

#include "tests/ui/screens/screen_test_support.h"
#include "ui/screens/tracking_screen.h"
#include "workflows/hot_spots.h"
#include "workflows/mode_state.h"

namespace zp::test {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

class TrackingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        source.modes = {ModeTrack, 0, 0};
        source.statusLine = {300, 1, 700, 41};
        source.sizes.desktopWidth = 640;
        source.sizes.desktopHeight = 480;
    }

    // The hot spot list gain finding would keep for the current threshold image.
    void CollectHot() {
        const HotSpotList list = CollectHotSpots(
            source.threshold, source.trackingRoi, [this](cv::Point2f c) { return source.CameraToScreen(c); },
            cv::Size(source.sizes.desktopWidth, source.sizes.desktopHeight),
            {cv::Point(0, 0), cv::Point(319, 0), cv::Point(319, 239), cv::Point(0, 239)});
        source.feed.StoreHotSpots(list);
    }

    FakeScreenSource source;
    ScreenTools tools;
};

TEST_F(TrackingScreen, DrawsGridLinesEvery40Pixels) {
    const QImage screen = Render(ScreenKind::Tracking, source, tools, QSize(1000, 500));
    SaveScreenshot(screen, "tracking_grid");
    const int row = 250;  // between horizontal lines
    for (int x = 0; x < 1000; ++x) {
        EXPECT_EQ(At(screen, x, row), x % 40 == 0 ? kBlack : kWhite) << "x " << x;
    }
    const int column = 990;  // right of the last vertical line at 960
    for (int y = 100; y < 500; ++y) {  // below the status text
        EXPECT_EQ(At(screen, column, y), y % 40 == 0 ? kBlack : kWhite) << "y " << y;
    }
    EXPECT_EQ(At(screen, 960, 499), kBlack) << "lines reach the bottom";
    EXPECT_EQ(At(screen, 999, 480), kBlack) << "and the right edge";
}

TEST_F(TrackingScreen, HotPixelsGetFourPixelMarksOnANarrowClient) {
    // A 2 x 2 hot square at camera (10 ... 11, 10 ... 11); the screen is twice the camera.
    source.threshold(cv::Rect(10, 10, 2, 2)).setTo(255);
    CollectHot();
    ASSERT_EQ(source.feed.HotSpots().count, 4);
    // 400 px is narrower than twice the 320-pixel region: half size 2, marks 4 x 4.
    const QImage screen = Render(ScreenKind::Tracking, source, tools, QSize(400, 300));
    SaveScreenshot(screen, "tracking_hot_marks");
    // Marks {x - 2, y - 2, x + 2, y + 2} at (20, 20), (22, 20), (20, 22), (22, 22): together
    // x and y from 18 to 23.
    EXPECT_EQ(ColourBounds(screen, screen.rect(), kYellow), QRect(18, 18, 6, 6));
    EXPECT_EQ(CountColour(screen, screen.rect(), kYellow), 36);
}

TEST_F(TrackingScreen, OneHotPixelDrawsNoMark) {
    source.threshold.at<uint8_t>(100, 100) = 255;
    CollectHot();
    EXPECT_EQ(source.feed.HotSpots().count, 0);
    const QImage screen = Render(ScreenKind::Tracking, source, tools, QSize(640, 480));
    EXPECT_EQ(CountColour(screen, screen.rect(), kYellow), 0);
}

TEST_F(TrackingScreen, MarksFollowTheClientOriginAndTheWiderClientsLargerMarks) {
    source.threshold(cv::Rect(100, 50, 2, 2)).setTo(255);
    CollectHot();
    source.clientOrigin = {10, 30};
    source.trackingRoi = {0, 0, 160, 120};
    // Client 1000 x 600 over a 160 x 120 region: half sizes (1000 / 160) / 2 = 3, (600 / 120) / 2 = 2.
    const QImage screen = Render(ScreenKind::Tracking, source, tools, QSize(1000, 600));
    // Screen (200 ... 202, 100 ... 102) is client (190 ... 192, 70 ... 72).
    EXPECT_EQ(ColourBounds(screen, screen.rect(), kYellow), QRect(190 - 3, 70 - 2, 2 + 6, 2 + 4));
}

TEST_F(TrackingScreen, OnlyPixelsOnTheDesktopUseUpTheHotCount) {
    // A hand-made list: two hot pixels counted, but the rectangle also holds an excluded pixel
    // that lies left of the desktop and comes first in row order.
    source.mapOffset = {-21.0f, 0.0f};  // camera x 10 -> -1 (off), 11 -> 1, 12 -> 3
    source.threshold(cv::Rect(10, 10, 3, 1)).setTo(255);
    HotSpotList list;
    list.count = 2;
    list.rect = {10, 10, 3, 2};
    source.feed.StoreHotSpots(list);
    const QImage screen = Render(ScreenKind::Tracking, source, tools, QSize(400, 300));
    // Marks at screen x 1 and 3 (y 20): x from -1 to 4.
    EXPECT_EQ(ColourBounds(screen, screen.rect(), kYellow), QRect(0, 18, 5, 4));
}

TEST_F(TrackingScreen, SlowResponseShowsRedNoticeInTheMiddle) {
    const QRect middle(0, 200, 1000, 100);
    for (int32_t verdict : {0, 1, 2}) {
        source.verdict = verdict;
        const QImage screen = Render(ScreenKind::Tracking, source, tools, QSize(1000, 500));
        const QRect ink = ColourBounds(screen, middle, kRed);
        if (verdict == 1) {
            SaveScreenshot(screen, "tracking_slow_response");
            ASSERT_FALSE(ink.isNull());
            EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, 250.0, 6.0) << "vertically centred";
            EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 500.0, 6.0) << "horizontally centred";
        } else {
            EXPECT_TRUE(ink.isNull()) << "verdict " << verdict;
        }
    }
}

TEST_F(TrackingScreen, StatusAddsTheHotSpotNoticeOnASecondLine) {
    const QFontMetrics metrics(PlainFont());
    const QImage plain = Render(ScreenKind::Tracking, source, tools, QSize(1000, 500));
    const QRect plainInk = ColourBounds(plain, QRect(0, 0, 1000, 100), kRed);
    ASSERT_FALSE(plainInk.isNull());
    EXPECT_LT(plainInk.bottom(), 1 + metrics.height());
    EXPECT_NEAR((plainInk.left() + plainInk.right()) / 2.0, 500.0, 4.0) << "centred in the status line";

    source.threshold(cv::Rect(10, 10, 2, 2)).setTo(255);
    CollectHot();
    const QImage hot = Render(ScreenKind::Tracking, source, tools, QSize(1000, 500));
    SaveScreenshot(hot, "tracking_hot_status");
    const QRect hotInk = ColourBounds(hot, QRect(0, 0, 1000, 100), kRed);
    EXPECT_GT(hotInk.bottom(), 1 + metrics.height());
    EXPECT_GT(hotInk.width(), plainInk.width()) << "the notice is the longer line";
}

}  // namespace
}  // namespace zp::test
