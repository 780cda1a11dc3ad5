/*
 * Paints and hosts the out-of-coverage picture. PaintCoverage fills an area green and clips white
 * to the outline, and CoverageWindow repaints it in device pixels over its geometry.
 */
#include "ui/coverage_window.h"

#include <QPainter>
#include <QRegion>

#include "platform/device_pixels.h"

namespace zp {

void PaintCoverage(QPainter& painter, const QRect& area, const QPolygon& outline) {
    // Save and restore keep the clip added here from reaching the caller's later drawing.
    painter.save();
    painter.fillRect(area, QColor(kOutOfCoverageColour));
    painter.setClipRegion(QRegion(outline, Qt::OddEvenFill), Qt::IntersectClip);
    painter.fillRect(area, Qt::white);
    painter.restore();
}

CoverageWindow::CoverageWindow(const QRect& desktop, const QPolygon& outline, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      outline_(outline) {
    setObjectName(QStringLiteral("zorvanePennixClassOut"));
    // The paint fills the whole area, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setGeometry(desktop);
}

void CoverageWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The outline is in the pen screen's device pixels.
    const double ratio = painter.device()->devicePixelRatioF();
    const DevicePainting devicePixels(painter, ratio);
    // The area is the widget size turned into device pixels, the same coordinates as the outline,
    // while the DevicePainting scope is alive.
    PaintCoverage(painter, QRect(QPoint(), LogicalToDeviceSize(size(), ratio)), outline_);
}

}  // namespace zp
