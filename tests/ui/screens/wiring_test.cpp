// The painter as the program installs it: reading a real Application and real pen workflows
// (on the fakes of their ports).
#include <gtest/gtest.h>

#include <QPainter>
#include <atomic>
#include <thread>

#include "app/application.h"
#include "tests/app/app_harness.h"
#include "tests/support/fake_desktop.h"
#include "tests/ui/screens/screen_test_support.h"
#include "tests/workflows/pen_fixture.h"
#include "ui/screens/workflow_screens.h"
#include "workflows/pen_workflows.h"

namespace zp::test {
namespace {

class ScreenWiring : public ::testing::Test {
protected:
    QImage Paint(ScreenKind screen, QSize client = QSize(1024, 768)) {
        QImage image(client, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        QPainter painter(&image);
        painter.setFont(PlainFont());
        painterFn(painter, QRect(QPoint(0, 0), client), screen, app.ModeBackground());
        painter.end();
        return image;
    }

    PenFixture fx;  // 320 x 240 camera, 1024 x 768 desktop
    PenWorkflows workflows{fx.ctx};
    FakeDesktop desktop;
    zp::testing::FakeMessages messages;
    zp::testing::FakeSensor sensor;
    Application app{AppPorts{desktop, messages, sensor, workflows}};
    ScreenPainter painterFn = MakeWorkflowScreenPainter(app, workflows);
};

TEST_F(ScreenWiring, WaitingScreenReadsTheApplicationsModeAndTheWorkflowsFeed) {
    desktop.visible = true;
    app.Modes().autoStep = 1;
    app.Modes().mode = ModeAutoAlign;
    ScreenGeometry geometry = workflows.Feed().Geometry();
    geometry.alignmentRoi = {};
    workflows.Feed().StoreGeometry(geometry);
    workflows.Feed().StorePreview(TwoToneFrame(cv::Scalar(10, 20, 30), cv::Scalar(255, 0, 0)));
    QImage screen = Paint(ScreenKind::AutoAlign);
    SaveScreenshot(screen, "wiring_auto_waiting");
    EXPECT_EQ(At(screen, 5, 700), QColor(200, 200, 200));
    EXPECT_EQ(At(screen, 352, 264), QColor(30, 20, 10));
    EXPECT_EQ(At(screen, 352, 264 + 239), QColor(0, 0, 255));
    EXPECT_EQ(app.StatusLine(), "\n") << "the status buffer holds the prompt shown (none preloaded here)";

    desktop.minimized = true;
    screen = Paint(ScreenKind::AutoAlign);
    EXPECT_EQ(At(screen, 352, 264), QColor(200, 200, 200));
}

TEST_F(ScreenWiring, OverlayReadsThePatternAndTheThresholdStage) {
    workflows.SetPattern(kPatternBlack, kNoCorner);
    fx.param.thresholdStages[static_cast<std::size_t>(fx.host.thresholdLevel)].channel = 1;
    QImage screen = Paint(ScreenKind::GainOverlay);
    EXPECT_EQ(At(screen, 0, 0), QColor(0, 0, 0));
    workflows.SetPattern(kPatternWhite, kNoCorner);
    screen = Paint(ScreenKind::GainOverlay);
    EXPECT_EQ(At(screen, 0, 0), QColor(255, 255, 255));
}

// The capture thread shows the next pattern while the main thread paints (an expose or a screen
// grab can come at any moment): every paint shows one whole pattern, the board of one layout or
// the white reference, never a mix. A painter that read the workflows' working pattern would be
// reported here by the thread sanitizer, and could draw a board half laid out.
TEST_F(ScreenWiring, PaintsOneWholePatternWhileTheCaptureThreadChangesIt) {
    desktop.visible = true;
    app.Modes().mode = ModeAutoAlign;
    app.Modes().autoStep = 2;  // the references: the pattern alone
    const LayoutValues whole{0, 0, 100, 100, 0};
    const LayoutValues half{10, 10, 50, 50, 0};
    const QSize client(512, 384);

    workflows.SetPattern(kPatternChessboard, kNoCorner);
    workflows.LayOutPattern(whole);
    const QImage wholeBoard = Paint(ScreenKind::AutoAlign, client);
    workflows.LayOutPattern(half);
    const QImage halfBoard = Paint(ScreenKind::AutoAlign, client);
    workflows.SetPattern(kPatternWhite, kNoCorner);
    const QImage white = Paint(ScreenKind::AutoAlign, client);
    ASSERT_NE(wholeBoard, halfBoard);
    ASSERT_NE(halfBoard, white);

    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread capture([&] {
        while (!stop.load()) {
            workflows.SetPattern(kPatternChessboard, kNoCorner);
            workflows.LayOutPattern(whole);
            workflows.LayOutPattern(half);
            workflows.SetPattern(kPatternWhite, kNoCorner);
            changes.fetch_add(1);
        }
    });
    int mixed = 0;
    for (int i = 0; i < 30; ++i) {
        const QImage screen = Paint(ScreenKind::AutoAlign, client);
        if (screen != wholeBoard && screen != halfBoard && screen != white) ++mixed;
    }
    stop = true;
    capture.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(changes.load(), 0);
}

TEST_F(ScreenWiring, TrackingMarksHotPixelsThroughTheCameraModel) {
    app.Modes().mode = ModeTrack;
    fx.FlatThreshold(40);
    // Screen = 4 x camera - (128, 96) (the fixture's model): camera (100, 80) is screen (272, 224).
    fx.frame.threshold(cv::Rect(100, 80, 2, 2)).setTo(255);
    workflows.Feed().StoreThreshold(fx.frame.threshold);
    HotSpotList list;
    list.count = 4;
    list.rect = {100, 80, 2, 2};
    workflows.Feed().StoreHotSpots(list);
    const QImage screen = Paint(ScreenKind::Tracking);
    SaveScreenshot(screen, "wiring_tracking");
    const QRect ink = ColourBounds(screen, screen.rect(), QColor(255, 255, 0));
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.center().x(), 274, 3);
    EXPECT_NEAR(ink.center().y(), 226, 3);
    EXPECT_EQ(At(screen, 40, 300), QColor(0, 0, 0)) << "grid line";
}

}  // namespace
}  // namespace zp::test
