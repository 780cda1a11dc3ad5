/*
 * Paints the tracking screen: a white client with a black grid every kTrackingGridStep pixels and
 * yellow marks for hot spots. Red texts show a slow response and the tracking status. DrawHotMarks
 * maps each excluded camera pixel of the threshold image inside the feed's hot-spot rectangle
 * through CameraToScreen. It keeps only pixels that land on the desktop and stops after the feed's
 * hot-spot count. Mark size follows how many client pixels one tracking-region pixel spans.
 */
#include "ui/screens/tracking_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QPainter>

#include "ui/screens/status_line.h"

namespace zp {

namespace {
constexpr int32_t kTextSlowResponse = 20205;
constexpr int32_t kTextTracking = 20206;
constexpr int32_t kTextSmallHotSpot = 10027;
constexpr int32_t kVerdictSlow = 1;
const QColor kRed(255, 0, 0);
const QColor kHotYellow(255, 255, 0);

// Truncates a screen coordinate; none when it is not a finite number inside the desktop.
bool ToDesktopPixel(float value, int32_t limit, int& out) {
    // Infinities, NaN and out-of-range values are rejected before the cast, since converting them
    // to int is undefined. With limit 1920, 1919.7 gives 1919 and 1920.0 is rejected.
    if (!std::isfinite(value) || value < 0.0f || value >= static_cast<float>(limit)) return false;
    out = static_cast<int>(value);
    return true;
}
}  // namespace

QSize HotMarkHalfSize(const QRect& client, const cv::Rect& trackingRoi) {
    // A client 1280 wide over a region 320 wide gives 4 pixels per camera pixel, so half 2; with
    // 3200 the half is 5. The minimum of 2 makes every mark at least 4 x 4, and max(1, ...) avoids
    // dividing by zero.
    const int hx = std::max(2, (client.width() / std::max(1, trackingRoi.width)) / 2);
    const int hy = std::max(2, (client.height() / std::max(1, trackingRoi.height)) / 2);
    return QSize(hx, hy);
}

int DrawHotMarks(QPainter& painter, const QRect& client, const ScreenSource& source) {
    const HotSpotList hot = source.Feed().HotSpots();
    const cv::Mat threshold = source.Threshold();
    const cv::Rect roi = source.TrackingRoi();
    // Any missing piece returns 0 before the image is read.
    if (hot.count <= 0 || threshold.empty() || threshold.type() != CV_8UC1 || roi.width <= 0 || roi.height <= 0) {
        return 0;
    }
    const QSize half = HotMarkHalfSize(client, roi);
    const ScreenSizes sizes = source.Sizes();
    const QPoint origin = source.ClientOrigin();
    // The hot-spot rectangle is intersected with the image, so the row pointers and x indices stay
    // inside the threshold image.
    const cv::Rect area = hot.rect & cv::Rect(0, 0, threshold.cols, threshold.rows);
    int drawn = 0;
    // Both loops stop as soon as the feed's hot-spot count of marks has been drawn.
    for (int y = area.y; y < area.y + area.height && drawn < hot.count; ++y) {
        const uint8_t* row = threshold.ptr<uint8_t>(y);
        for (int x = area.x; x < area.x + area.width && drawn < hot.count; ++x) {
            if (row[x] != 255) continue;
            const cv::Point2f s = source.CameraToScreen({static_cast<float>(x), static_cast<float>(y)});
            // Only the pixels gain finding counted: those on the desktop. Excluded pixels off the
            // screen inside the rectangle would otherwise use up the count.
            int sx = 0;
            int sy = 0;
            if (!ToDesktopPixel(s.x, sizes.desktopWidth, sx) || !ToDesktopPixel(s.y, sizes.desktopHeight, sy)) {
                continue;
            }
            // Screen coordinates become client coordinates by subtracting the client origin.
            const QPoint c = QPoint(sx, sy) - origin;
            // Each mark is 2 * half wide and high, centred on the pixel's point.
            painter.fillRect(QRect(QPoint(c.x() - half.width(), c.y() - half.height()),
                                   QSize(2 * half.width(), 2 * half.height())),
                             kHotYellow);
            ++drawn;
        }
    }
    return drawn;
}

void PaintTrackingScreen(QPainter& painter, const QRect& client, ScreenSource& source) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(client, QColor(255, 255, 255));
    // A pen width of 0 is cosmetic, so grid lines stay one pixel wide.
    painter.setPen(QPen(QColor(0, 0, 0), 0));
    for (int x = client.left(); x < client.left() + client.width(); x += kTrackingGridStep) {
        // Lines end one pixel short of the client's extent, so they stay inside it.
        painter.drawLine(x, client.top(), x, client.top() + client.height() - 1);
    }
    for (int y = client.top(); y < client.top() + client.height(); y += kTrackingGridStep) {
        painter.drawLine(client.left(), y, client.left() + client.width() - 1, y);
    }

    const bool hotSpots = source.Feed().HotSpots().count > 0;
    if (hotSpots) DrawHotMarks(painter, client, source);

    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(kRed);
    if (source.ResponseVerdict() == kVerdictSlow) {
        painter.drawText(client, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(source.Text(kTextSlowResponse)));
    }
    std::string status = source.Text(kTextTracking);
    // The small hot-spot notice becomes a second line only while hot spots are reported.
    if (hotSpots) status += "\n" + source.Text(kTextSmallHotSpot);
    // The status is drawn directly over the grid, without the status background, and it is not
    // stored in the status text buffer.
    painter.drawText(ToClientRect(source.StatusLine()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(status));
    painter.restore();
}

}  // namespace zp
