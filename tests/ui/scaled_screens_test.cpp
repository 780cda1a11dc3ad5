// The program on screens Qt scales: a 1280 x 800 panel at 125 % and right of it a 1024 x 768
// projector at 150 % (QT_SCREEN_SCALE_FACTORS), off-screen. The logic sees, paints and places
// in each monitor's device pixels, whatever Qt's logical sizes are; every expected value is
// worked out by hand from the monitors' own pixels and factors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPolygon>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <private/qhighdpiscaling_p.h>

#include "app/window_messages.h"
#include "platform/qt_desktop.h"
#include "tests/platform/recording_events.h"
#include "ui/coverage_window.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// Made before the QApplication: Qt reads the scale factors once.
class ScaledScreens : public ::testing::Environment {
public:
    void SetUp() override {
        const fs::path config = fs::temp_directory_path() / ("zp_scaled_screens_" + std::to_string(::getpid()) + ".json");
        std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [
            {"name": "PANEL", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1},
            {"name": "PROJECTOR", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
        ::setenv("QT_SCREEN_SCALE_FACTORS", "PANEL=1.25;PROJECTOR=1.5", 1);
        ::unsetenv("QT_SCALE_FACTOR");
        static int argc = 1;
        static char name[] = "scaled_screens_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        fs::remove(config);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ScaledScreens);

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGreen = qRgb(0, 128, 0);

// A window's picture as the screen shows it: device pixels, painted at the window's ratio.
QImage DevicePicture(QWidget& window, double ratio) {
    QImage image(window.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::red);
    window.render(&image);
    return image;
}

class ScaledScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the off-screen platform took no second screen";
        desktop.SetEvents(&events);
        ASSERT_EQ(desktop.CreateMainWindow(), 0);
        desktop.UsePenScreen("PROJECTOR");
    }

    test::RecordingEvents events;
    QtDesktop desktop;
};

TEST_F(ScaledScreensTest, MonitorsDesktopSizeAndPointerAreaAreDevicePixels) {
    const MonitorList expected = {{"PANEL", {0, 0, 1280, 800}, true}, {"PROJECTOR", {1280, 0, 2304, 768}, false}};
    EXPECT_EQ(desktop.Monitors(), expected);
    // Qt's own view of the projector is 683 x 512 at (1280, 0); the logic's is the monitor's.
    const DesktopMetrics metrics = desktop.Metrics();
    EXPECT_EQ(metrics.screen, (DesktopSize{1024, 768}));
    EXPECT_EQ(metrics.workArea, (DesktopRect{0, 0, 1024, 768}));
    // The pointer outputs: the projector inside the layout, both in the window system's pixels.
    EXPECT_EQ(desktop.CurrentPenArea(), (PenArea{{1280, 0, 1024, 768}, {0, 0, 2304, 800}}));
    EXPECT_EQ(desktop.PenScreenDeviceGeometry(), QRect(1280, 0, 1024, 768));

    desktop.UsePenScreen("PANEL");
    EXPECT_EQ(desktop.Metrics().screen, (DesktopSize{1280, 800}));
    EXPECT_EQ(desktop.CurrentPenArea(), (PenArea{{0, 0, 1280, 800}, {0, 0, 2304, 800}}));
}

TEST_F(ScaledScreensTest, OverlayCoversTheProjectorAndItsPaintLandsOnTheDevicePixelAsked) {
    ASSERT_EQ(desktop.CreateOverlayWindow({0, 0, 1024, 768}), 0);
    QWidget* overlay = desktop.Overlay();
    ASSERT_NE(overlay, nullptr);
    // 1024 / 1.5 = 682.67 and 768 / 1.5 = 512 logical pixels from the projector's corner.
    EXPECT_EQ(overlay->geometry(), QRect(1280, 0, 683, 512));

    // One device pixel wide, at an odd column no logical pixel starts at (301 / 1.5 = 200.67).
    DesktopSize client;
    events.onPaintOverlay = [&client](Canvas& canvas) {
        client = canvas.ClientSize();
        canvas.FillRect({0, 0, client.width, client.height}, {255, 255, 255});
        canvas.FillRect({301, 100, 302, 200}, {0, 0, 0});
    };
    const QImage picture = DevicePicture(*overlay, 1.5);
    EXPECT_GE(client.width, 1024);
    EXPECT_LE(client.width, 1025);  // 683 * 1.5 = 1024.5
    EXPECT_EQ(client.height, 768);
    const struct {
        QPoint at;
        QRgb colour;
    } probes[] = {{{301, 100}, kBlack}, {{301, 199}, kBlack}, {{300, 150}, kWhite},
                  {{302, 150}, kWhite}, {{301, 99}, kWhite},  {{301, 200}, kWhite}};
    for (const auto& probe : probes) {
        EXPECT_EQ(picture.pixel(probe.at), probe.colour) << probe.at.x() << ", " << probe.at.y();
    }

    // Moved by the logic to the projector's lower half: still device pixels.
    desktop.MoveOverlayWindow({0, 384, 1024, 768});
    EXPECT_EQ(overlay->geometry(), QRect(1280, 256, 683, 256));
}

TEST_F(ScaledScreensTest, MainWindowPlacedAndMeasuredInDevicePixels) {
    desktop.MoveMainWindow({0, 0, 1024, 768});
    MainWindow* window = desktop.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(1280, 0, 683, 512));
    window->show();
    QCoreApplication::processEvents();
    // The client area starts below the menu bar, whose logical height scales by 1.5.
    int x = -1, y = -1;
    ASSERT_TRUE(desktop.MainClientOrigin(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, static_cast<int>(std::lround(window->menuBar()->height() * 1.5)));
    const DesktopSize client = desktop.MainClientSize();
    EXPECT_EQ(client.height, static_cast<int>(std::lround((512 - window->menuBar()->height()) * 1.5)));
    window->hide();
}

QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) return screen;
    }
    return nullptr;
}

// The user sets the projector from 150 % to 200 % while the program runs (as a new Xft.dpi does:
// Qt tells the screen's new dots per inch): the device sizes stay, the windows' logical ones
// follow, and the logic hears of a display change.
TEST_F(ScaledScreensTest, NewFactorWhileRunningIsADisplayChange) {
    QScreen* projector = ScreenNamed("PROJECTOR");
    ASSERT_NE(projector, nullptr);
    ASSERT_EQ(desktop.CreateOverlayWindow({0, 0, 1024, 768}), 0);
    desktop.MoveMainWindow({0, 0, 1024, 768});
    events.delivered.clear();

    const auto setFactor = [projector](double factor) {
        QHighDpiScaling::setScreenFactor(projector, factor);
        emit projector->logicalDotsPerInchChanged(projector->logicalDotsPerInch());
    };
    setFactor(2.0);
    EXPECT_EQ(events.Of(WM_DISPLAYCHANGE).size(), 1U);
    EXPECT_EQ(desktop.Metrics().screen, (DesktopSize{1024, 768}));
    EXPECT_EQ(desktop.CurrentPenArea(), (PenArea{{1280, 0, 1024, 768}, {0, 0, 2304, 800}}));
    // 1024 x 768 device pixels are 512 x 384 logical ones at 200 %.
    EXPECT_EQ(desktop.Overlay()->geometry(), QRect(1280, 0, 512, 384));
    EXPECT_EQ(desktop.Window()->geometry(), QRect(1280, 0, 512, 384));

    setFactor(1.5);  // as the other tests expect it
    EXPECT_EQ(events.Of(WM_DISPLAYCHANGE).size(), 2U);
    EXPECT_EQ(desktop.Overlay()->geometry(), QRect(1280, 0, 683, 512));
}

TEST(ScaledCoverageWindow, OutlineInDevicePixelsOfTheProjector) {
    // The camera frame's outline, a square from device pixel 100 to 400 of the projector.
    const QPolygon outline({{100, 100}, {400, 100}, {400, 400}, {100, 400}});
    CoverageWindow window(QRect(1280, 0, 683, 512), outline, nullptr);
    const QImage picture = DevicePicture(window, 1.5);
    const struct {
        QPoint at;
        QRgb colour;
    } probes[] = {{{120, 120}, kWhite}, {{390, 390}, kWhite}, {{90, 250}, kGreen},
                  {{410, 250}, kGreen}, {{450, 450}, kGreen}, {{1000, 700}, kGreen}};
    for (const auto& probe : probes) {
        EXPECT_EQ(picture.pixel(probe.at), probe.colour) << probe.at.x() << ", " << probe.at.y();
    }
}

}  // namespace
}  // namespace zp
