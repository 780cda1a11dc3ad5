#include "platform/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace zp {

namespace {

void PaintAppIcon(QPaintDevice& device, int size) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    // A screen: dark blue rounded square with a light frame.
    painter.setPen(QPen(QColor(210, 225, 245), 2.5));
    painter.setBrush(QColor(24, 52, 104));
    painter.drawRoundedRect(QRectF(3, 3, 58, 58), 10, 10);

    // The pen, lying from the lower right towards the upper left.
    painter.save();
    painter.translate(36, 36);
    painter.rotate(-45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 240));
    painter.drawRoundedRect(QRectF(-6, -4, 30, 8), 3, 3);
    QPainterPath tip;
    tip.moveTo(-6, -4);
    tip.lineTo(-15, 0);
    tip.lineTo(-6, 4);
    tip.closeSubpath();
    painter.setBrush(QColor(200, 200, 210));
    painter.drawPath(tip);
    painter.restore();

    // The light spot at the tip, which the sensor follows.
    const QPointF spot(22.5, 22.5);
    QRadialGradient glow(spot, 11);
    glow.setColorAt(0.0, QColor(255, 255, 255));
    glow.setColorAt(0.3, QColor(255, 60, 40, 230));
    glow.setColorAt(1.0, QColor(255, 60, 40, 0));
    painter.setBrush(glow);
    painter.drawEllipse(spot, 11, 11);
}

}  // namespace

QImage DrawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    PaintAppIcon(image, size);
    return image;
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        // Drawn straight into pixmaps: no image conversion, which Qt would spread over threads.
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        PaintAppIcon(pixmap, size);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace zp
