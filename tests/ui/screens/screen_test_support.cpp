/*
 * Supports the screen tests. A fake screen source returns whatever fields a test sets, and it
 * starts with the built-in prompt table so screens find their texts. Render paints one workflow
 * screen off-screen with the non-antialiased font, so tests can compare exact pixel colours. The
 * pixel helpers then count or bound one colour within a rectangle. SaveScreenshot keeps the result
 * for inspection, and TwoToneFrame builds camera frames for the preview.
 */
#include "tests/ui/screens/screen_test_support.h"

#include <filesystem>

#include <QPainter>

#include "ui/screens/workflow_screens.h"

namespace zp::test {

FakeScreenSource::FakeScreenSource() : texts(BuiltInScreenTexts()) {}

std::string FakeScreenSource::Text(int32_t id) const {
    auto it = texts.find(id);
    // An id missing from the table yields an empty string rather than an error.
    return it == texts.end() ? std::string() : it->second;
}

void FakeScreenSource::LayOutBoard() {
    // Reads sizes at call time, so a test must set the desktop size before laying out the board.
    pattern.Layout(LayoutValues{}, LayoutMetrics{0, 0, sizes.desktopWidth, sizes.desktopHeight, 0, 0, 0, 16});
}

std::map<int32_t, std::string> BuiltInScreenTexts() {
    return {
        {10027, "Found small hot spot. This area may not be tracking."},
        {20204, "System is finding gain. Please wait..."},
        {20205, "Sensor response rate becomes slow.\nPLease check CPU utilization or USB cable connection."},
        {20206, "Sensor is tracking."},
        {20207, "Adjust the sensor direction to shoot the projector display. \nPress F5/Left button/Enter to "
                "start manual-alignment."},
        {20208, "Adjust the sensor direction to shoot the projector display. \nPress F5/Left button/Enter to "
                "start auto-alignment."},
        {20210, "Someone or something in front of the screen hides part of the board. Please step aside."},
        {20300, "Green: Input target (Please aim to green dot center then input)\nGray:Input done %2d\n"
                "Blue: Input lost %2d\nRed:Wait input"},
        {20306, "Double input many times.\nPlease move pen to next input.\nOr turn off pen then Press [ CTRL+ Z "
                "] to check any hot spot at screen."},
    };
}

QFont PlainFont() {
    QFont font;
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage Render(ScreenKind screen, ScreenSource& source, ScreenTools& tools, QSize client, PaintColour background) {
    QImage image(client, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setFont(PlainFont());
    PaintWorkflowScreen(painter, QRect(QPoint(0, 0), client), screen, background, source, tools);
    // Ending the painter before returning makes sure all drawing has reached the image that is
    // handed back.
    painter.end();
    return image;
}

QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

int CountColour(const QImage& image, const QRect& rect, const QColor& colour) {
    // Clipping to the image keeps pixel() within bounds. For example, rect (990, 0, 20, 10) on a
    // 1000-wide image scans x 990 to 999, and an empty overlap returns 0.
    const QRect area = rect & image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (QColor(image.pixel(x, y)) == colour) ++n;
        }
    }
    return n;
}

QRect ColourBounds(const QImage& image, const QRect& rect, const QColor& colour) {
    const QRect area = rect & image.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Uniting a null QRect with a pixel gives that pixel, so pixels at (18, 18) and (23,
            // 23) yield QRect(18, 18, 6, 6).
            if (QColor(image.pixel(x, y)) == colour) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

void SaveScreenshot(const QImage& image, const QString& name) {
    // A failed create leaves the error ignored, and the save that follows just fails without
    // stopping the test.
    std::error_code ignored;
    std::filesystem::create_directories("output/ui_screens_test", ignored);
    image.save(QStringLiteral("output/ui_screens_test/") + name + QStringLiteral(".png"));
}

cv::Mat TwoToneFrame(const cv::Scalar& fill, const cv::Scalar& firstRow) {
    // 240 rows by 320 columns matches the fake source's 320 x 240 camera size and threshold image.
    cv::Mat frame(240, 320, CV_8UC3, fill);
    frame.row(0).setTo(firstRow);
    return frame;
}

}  // namespace zp::test
