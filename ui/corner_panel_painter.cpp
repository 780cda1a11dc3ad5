/*
 * Off-screen panel that shows where found board corners fall in the camera picture. SetupPanel
 * sizes the panel and its image from the board pattern and the screen and camera sizes. PaintPanel
 * converts the grid copy into panel coordinates and works out the coverage status. It then redraws
 * the whole image and copies it to the target's origin. ReleasePanel drops both the image and the
 * geometry, so a later PaintPanel only reports the status.
 */
#include "ui/corner_panel_painter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace zp {
namespace {

const QColor kStatusColours[3] = {QColor(80, 80, 80), QColor(0, 0, 245), QColor(255, 0, 0)};
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);

// A two-line 3D edge: outer pair first, then the inner pair one pixel in.
void DrawEdge(QPainter& p, const QRect& r, bool outerRaised, bool innerRaised) {
    // Top and left edges take the first colour and bottom and right the second, so swapping the
    // two colours turns a raised edge into a sunken one.
    auto frame = [&p](const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(rect.topLeft(), rect.topRight());
        p.drawLine(rect.topLeft(), rect.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        p.drawLine(rect.topRight(), rect.bottomRight());
    };
    frame(r, outerRaised ? kHighlight : kShadow, outerRaised ? kShadow : kHighlight);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    // Rectangles only one or two pixels across have no valid inner rectangle and get just the
    // outer pair.
    if (inner.isValid()) {
        frame(inner, innerRaised ? kHighlight : kShadow, innerRaised ? kShadow : kHighlight);
    }
}

}  // namespace

void CornerPanel::SetupPanel(const AlignmentPattern& pattern, int32_t screenWidth, int32_t screenHeight,
                             int32_t cameraWidth, int32_t cameraHeight, float aspectFactor) {
    // Releasing first means a geometry with zero width or height leaves a null image instead of a
    // stale one of the old size.
    ReleasePanel();
    boardRows_ = pattern.Rows();
    geometry_ = ComputePanelGeometry(pattern, screenWidth, screenHeight, cameraWidth, cameraHeight, aspectFactor);
    if (geometry_.width > 0 && geometry_.height > 0) {
        image_ = QImage(geometry_.width, geometry_.height, QImage::Format_RGB32);
    }
}

// The grid is converted and its status computed before the image check, so the status is returned
// even when there is nothing to draw.
int32_t CornerPanel::PaintPanel(QPainter& target, CornerGrid& gridCopy, bool crosshair) {
    ToPanelCoordinates(geometry_, gridCopy);
    const int32_t status = CoverageStatus(gridCopy, geometry_.expectedArea, boardRows_);
    if (image_.isNull()) {
        return status;
    }
    QPainter p(&image_);
    p.fillRect(image_.rect(), crosshair ? QColor(230, 230, 210) : QColor(255, 250, 220));
    const PanelRect& e = geometry_.expectedArea;
    // PanelRect's right and bottom are used as exclusive here: QRect from two points includes both
    // corners, hence the minus one.
    DrawEdge(p, QRect(QPoint(e.left, e.top), QPoint(e.right - 1, e.bottom - 1)), true, false);
    DrawEdge(p, image_.rect().adjusted(1, 1, -1, -1), false, true);
    // The status indexes the three colours directly, so CoverageStatus must answer 0, 1 or 2.
    const QColor& colour = kStatusColours[status];
    // Capping at kGridSlots keeps the loop inside the points array whatever count the grid claims.
    const int32_t count = std::min(gridCopy.count, kGridSlots);
    for (int32_t i = 0; i < count; ++i) {
        const cv::Point2f& pt = gridCopy.points[static_cast<std::size_t>(i)];
        // Points far outside the panel are not drawn (and never reach the integer conversion).
        if (!IsValidPoint(pt) || pt.x > static_cast<float>(image_.width() + 2) ||
            pt.y > static_cast<float>(image_.height() + 2)) {
            continue;
        }
        const auto px = static_cast<int>(std::lround(pt.x));
        const auto py = static_cast<int>(std::lround(pt.y));
        // Each point is a 3x3 square centred on its rounded position, e.g. (10.6, 4.4) rounds to
        // (11, 4) and fills x 10..12, y 3..5; squares near the edge are clipped by the image.
        p.fillRect(QRect(px - 1, py - 1, 3, 3), colour);
    }
    if (crosshair) {
        p.setPen(Qt::black);
        p.drawLine(0, image_.height() / 2, image_.width() - 1, image_.height() / 2);
        p.drawLine(image_.width() / 2, 0, image_.width() / 2, image_.height() - 1);
    }
    // The image's painter must finish before the image is copied, or the copy may not hold all of
    // this frame's drawing.
    p.end();
    target.drawImage(QPoint(0, 0), image_);
    return status;
}

void CornerPanel::ReleasePanel() {
    image_ = QImage();
    geometry_ = CornerPanelGeometry{};
}

}  // namespace zp
