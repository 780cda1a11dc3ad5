// The waiting screens of both alignments: grey background, prompt, picture below the status
// line, and the camera preview centred in the client area while the window is shown.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/ui/screens/screen_test_support.h"
#include "ui/screens/illustrations.h"
#include "workflows/mode_state.h"

namespace zp::test {
namespace {

const QColor kGrey(200, 200, 200);
const QColor kYellow(255, 255, 0);

class WaitingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        source.modes = {ModeAutoAlign, 1, 0};
        // Picture (BGR 10, 20, 30), bottom row (memory row 0) blue.
        source.feed.StorePreview(TwoToneFrame(cv::Scalar(10, 20, 30), cv::Scalar(255, 0, 0)));
    }

    // Every pixel of the 96 x 96 square at (x, y) is the picture's, or grey where it is the
    // picture's key colour.
    void ExpectIllustrationAt(const QImage& screen, int id, int x, int y) {
        const QImage picture = MakeIllustration(id);
        const QRgb key = picture.pixel(0, 0);
        for (int py = 0; py < 96; ++py) {
            for (int px = 0; px < 96; ++px) {
                const QColor expected = picture.pixel(px, py) == key ? kGrey : QColor(picture.pixel(px, py));
                ASSERT_EQ(At(screen, x + px, y + py), expected) << "picture pixel " << px << "," << py;
            }
        }
    }

    FakeScreenSource source;
    ScreenTools tools;
};

TEST_F(WaitingScreen, AutoShowsGreyBackgroundPromptPictureAndCentredPreview) {
    const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "auto_waiting");

    EXPECT_EQ(At(screen, 5, 700), kGrey);
    EXPECT_EQ(At(screen, 1023, 767), kGrey);
    EXPECT_EQ(source.rememberedStatus, source.texts[20208] + "\n");
    EXPECT_GT(CountColour(screen, QRect(0, 1, 1024, 39), QColor(0, 0, 0)), 50) << "the prompt in black";

    // Picture: x = (1024 - 96) / 2, y = status line bottom (40) + 3.
    ExpectIllustrationAt(screen, kIllustrationAutoId, 464, 43);

    // Preview at ((1024 - 320) / 2, (768 - 240) / 2) = (352, 264), drawn upright.
    EXPECT_EQ(At(screen, 351, 300), kGrey);
    EXPECT_EQ(At(screen, 352 + 5, 264 + 5), QColor(30, 20, 10));
    EXPECT_EQ(At(screen, 352 + 5, 264 + 239), QColor(0, 0, 255)) << "memory row 0 is the bottom row";
    EXPECT_EQ(At(screen, 352 + 5, 264 + 240), kGrey);
    EXPECT_EQ(At(screen, 352 + 320, 264 + 5), kGrey);
    // Alignment region {32, 24, 256, 192} in yellow: its camera corner (32, 24) sits at screen
    // row 264 + 239 - 24; its cross centre (160, 120) at (352 + 160, 264 + 119).
    EXPECT_EQ(At(screen, 352 + 32, 264 + 239 - 24), kYellow);
    EXPECT_EQ(At(screen, 352 + 32 + 255, 264 + 239 - 24 - 191), kYellow);
    EXPECT_EQ(At(screen, 352 + 160, 264 + 119), kYellow);
    EXPECT_EQ(At(screen, 352 + 162, 264 + 119), kYellow);
    EXPECT_EQ(At(screen, 352 + 163, 264 + 119), QColor(30, 20, 10));
}

TEST_F(WaitingScreen, PictureIsCentredOnTheDesktopWidthAndPreviewOnTheClient) {
    source.sizes.desktopWidth = 1000;
    source.statusLine = {300, 1, 700, 41};
    const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1023, 601));
    ExpectIllustrationAt(screen, kIllustrationAutoId, (1000 - 96) / 2, 44);
    // (1023 - 320) / 2 = 351, (601 - 240) / 2 = 180.
    EXPECT_EQ(At(screen, 351, 180), QColor(30, 20, 10));
    EXPECT_EQ(At(screen, 350, 180), kGrey);
    EXPECT_EQ(At(screen, 351, 179), kGrey);
}

TEST_F(WaitingScreen, PreviewIsNotDrawnWhileTheWindowIsMinimisedOrBeforeTheFirstFrame) {
    source.shown = false;
    QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "auto_waiting_minimised");
    EXPECT_EQ(CountColour(screen, QRect(352, 264, 320, 240), kGrey), 320 * 240);

    FakeScreenSource fresh;  // shown, but no frame copy yet
    fresh.modes = {ModeAutoAlign, 1, 0};
    screen = Render(ScreenKind::AutoAlign, fresh, tools, QSize(1024, 768));
    EXPECT_EQ(CountColour(screen, QRect(352, 264, 320, 240), kGrey), 320 * 240);
}

TEST_F(WaitingScreen, ManualShowsItsOwnPictureAndThePreviewOnlyInStepOne) {
    source.modes = {ModeManualAlign, 0, 1};
    QImage screen = Render(ScreenKind::ManualAlign, source, tools, QSize(1024, 768));
    SaveScreenshot(screen, "manual_waiting");
    EXPECT_EQ(source.rememberedStatus, source.texts[20207] + "\n");
    ExpectIllustrationAt(screen, kIllustrationManualId, 464, 43);
    EXPECT_EQ(At(screen, 352 + 5, 264 + 5), QColor(30, 20, 10));

    // Steps 2-4 prepare the threshold: same screen, white, without the preview.
    for (int32_t step : {2, 3, 4}) {
        source.modes = {ModeManualAlign, 0, step};
        screen = Render(ScreenKind::ManualAlign, source, tools, QSize(1024, 768));
        EXPECT_EQ(At(screen, 5, 700), QColor(255, 255, 255)) << step;
        EXPECT_EQ(At(screen, 352 + 5, 264 + 5), QColor(255, 255, 255)) << step;
        EXPECT_EQ(source.rememberedStatus, source.texts[20207] + "\n") << step;
    }
}

TEST_F(WaitingScreen, PaintsFromCopiesWhileTheCaptureThreadPublishesFrames) {
    // The capture thread replaces the frame copy (and the other feed entries) while the main
    // thread paints; every paint must show one whole frame, never a half-written one.
    std::atomic<bool> stop{false};
    std::thread capture([this, &stop] {
        const cv::Mat dark = TwoToneFrame(cv::Scalar(10, 20, 30), cv::Scalar(10, 20, 30));
        const cv::Mat bright = TwoToneFrame(cv::Scalar(200, 210, 220), cv::Scalar(200, 210, 220));
        for (int i = 0; !stop.load(); ++i) {
            source.feed.StorePreview(i % 2 == 0 ? dark : bright);
            source.feed.StoreHotSpots(HotSpotList{i % 7, cv::Rect(0, 0, 2, 2), 0.0f, false});
        }
    });
    for (int paint = 0; paint < 20; ++paint) {
        const QImage screen = Render(ScreenKind::AutoAlign, source, tools, QSize(1024, 768));
        const QColor first = At(screen, 352, 264);
        ASSERT_TRUE(first == QColor(30, 20, 10) || first == QColor(220, 210, 200)) << paint;
        EXPECT_EQ(At(screen, 352 + 319, 264 + 239), first) << "one frame from corner to corner";
        Render(ScreenKind::Tracking, source, tools, QSize(400, 300));
    }
    stop = true;
    capture.join();
}

}  // namespace
}  // namespace zp::test
