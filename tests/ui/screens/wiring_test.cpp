// The painter as the program installs it: reading a real Application and real pen workflows
// (on the fakes of their ports).
#include <gtest/gtest.h>

#include <QPainter>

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
    fx.frame.alignmentRoi = {};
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
    fx.pattern.patternKind = kPatternBlack;
    fx.param.thresholdStages[static_cast<std::size_t>(fx.host.thresholdLevel)].channel = 1;
    QImage screen = Paint(ScreenKind::GainOverlay);
    EXPECT_EQ(At(screen, 0, 0), QColor(0, 0, 0));
    fx.pattern.patternKind = kPatternWhite;
    screen = Paint(ScreenKind::GainOverlay);
    EXPECT_EQ(At(screen, 0, 0), QColor(255, 255, 255));
}

TEST_F(ScreenWiring, TrackingMarksHotPixelsThroughTheCameraModel) {
    app.Modes().mode = ModeTrack;
    fx.FlatThreshold(40);
    // Screen = 4 x camera - (128, 96) (the fixture's model): camera (100, 80) is screen (272, 224).
    fx.frame.threshold(cv::Rect(100, 80, 2, 2)).setTo(255);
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
