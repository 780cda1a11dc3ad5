#include "ui/coverage_window.h"

#include <QPainter>
#include <QRegion>

namespace zp {

void PaintCoverage(QPainter& painter, const QRect& area, const QPolygon& outline) {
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setGeometry(desktop);
}

void CoverageWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintCoverage(painter, rect(), outline_);
}

}  // namespace zp
