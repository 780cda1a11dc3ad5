// A screen source whose every input a test sets, off-screen rendering of one screen, pixel
// helpers and the screenshots (build-*/tests/output/ui_screens_test/).
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QString>
#include <opencv2/core.hpp>

#include "ui/screens/screen_source.h"
#include "ui/screens/screen_tools.h"

namespace zp::test {

class FakeScreenSource final : public ScreenSource {
public:
    FakeScreenSource();

    ScreenModes modes{};
    std::map<int32_t, std::string> texts;
    DesktopRect statusLine{400, 1, 624, 40};
    std::string rememberedStatus = "(untouched)";
    bool shown = true;
    int32_t verdict = 0;
    int32_t channel = 2;
    int32_t tuneStep = 20;
    QPoint clientOrigin{0, 0};
    ScreenSizes sizes{1024, 768, 320, 240, 1.0f};
    AlignmentPattern pattern;
    ScreenFeed feed;
    cv::Rect alignmentRoi{32, 24, 256, 192};
    cv::Rect trackingRoi{0, 0, 320, 240};
    cv::Mat threshold = cv::Mat(240, 320, CV_8UC1, cv::Scalar(0));
    // Camera to screen: screen = scale * camera + offset.
    float mapScale = 2.0f;
    cv::Point2f mapOffset{0.0f, 0.0f};

    ScreenModes Modes() const override { return modes; }
    std::string Text(int32_t id) const override;
    DesktopRect StatusLine() const override { return statusLine; }
    void RememberStatusText(const std::string& text) override { rememberedStatus = text; }
    bool MainWindowShown() const override { return shown; }
    int32_t ResponseVerdict() const override { return verdict; }
    int32_t ThresholdChannel() const override { return channel; }
    int32_t TuneStep() const override { return tuneStep; }
    QPoint ClientOrigin() const override { return clientOrigin; }
    ScreenSizes Sizes() const override { return sizes; }
    AlignmentPattern Pattern() const override { return pattern; }
    const ScreenFeed& Feed() const override { return feed; }
    cv::Rect AlignmentRoi() const override { return alignmentRoi; }
    cv::Rect TrackingRoi() const override { return trackingRoi; }
    cv::Mat Threshold() const override { return threshold; }
    cv::Point2f CameraToScreen(cv::Point2f camera) const override { return camera * mapScale + mapOffset; }

    // Lays the chessboard out on the whole desktop (no menu, caption or border; line height 16).
    void LayOutBoard();
};

// The texts of the built-in string table that the screens show.
std::map<int32_t, std::string> BuiltInScreenTexts();

// The font every test renders with: no antialiasing, so text pixels carry the exact colour.
QFont PlainFont();

// Renders one screen into a fresh image filled with magenta (so untouched pixels show).
QImage Render(ScreenKind screen, ScreenSource& source, ScreenTools& tools, QSize client,
              PaintColour background = {255, 255, 255});

QColor At(const QImage& image, int x, int y);
// Pixels of exactly this colour inside rect.
int CountColour(const QImage& image, const QRect& rect, const QColor& colour);
// The bounding box of the pixels of this colour inside rect; null when there are none.
QRect ColourBounds(const QImage& image, const QRect& rect, const QColor& colour);

// Writes output/ui_screens_test/<name>.png in the test's working folder.
void SaveScreenshot(const QImage& image, const QString& name);

// A camera frame as delivered: 3 channels BGR, bottom-up, one colour, with memory row 0 (the
// bottom of the picture) in another.
cv::Mat TwoToneFrame(const cv::Scalar& fill, const cv::Scalar& firstRow);

}  // namespace zp::test
