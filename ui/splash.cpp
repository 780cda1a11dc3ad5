/*
 * Produces the start-up splash image. Splash::Create first tries to load a picture file and, when
 * that fails, renders a generated panel with the product name; Paint then centres whichever image
 * is held. The panel's fonts are sized by their full cell height, measured once and rescaled.
 * Destroy clears the image, so Exists answers false and Paint draws nothing until the next Create.
 */
#include "ui/splash.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

namespace zp {
namespace {

// An Arial face whose character cell (ascent + descent) is `cellHeight` pixels, the way the
// classic font request by height measures it.
QFont CellFont(int cellHeight, bool italic) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Medium);  // 500
    font.setItalic(italic);
    font.setPixelSize(cellHeight);
    // The line height Qt measures for a pixel size can differ from the size asked for, so the size
    // is rescaled once. Example: asking for 100 and measuring 115 gives 100*100/115 = 86. There is
    // no second measurement, so the cell can still be a pixel off.
    const int measured = QFontMetrics(font).height();
    if (measured > 0 && measured != cellHeight) {
        font.setPixelSize(std::max(1, cellHeight * cellHeight / measured));
    }
    return font;
}

QImage LoadPicture(const QString& path) {
    const QFileInfo info(path);
    // A missing or empty file is rejected before a reader is made, and a failed read also answers
    // a null image, which Create takes as no picture.
    if (!info.isFile() || info.size() == 0) return {};
    QImageReader reader(path);
    // Applies the orientation the file records, so a rotated photo is drawn upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Drawn pixel for pixel, whatever density the file states.
    image.setDevicePixelRatio(1.0);
    return image;
}

}  // namespace

QImage RenderProductSplash(const QString& productName) {
    const QFont title = CellFont(100, true);
    const QFont note = CellFont(25, true);
    const QFontMetrics titleMetrics(title);
    const int w = std::max(1, titleMetrics.horizontalAdvance(productName));
    const int h = std::max(1, titleMetrics.height());

    // The panel is the title's width plus one cell height of margin on each side, and two cells
    // tall: a measured cell of h pixels gives a panel 2h high.
    QImage panel(w + 2 * h, 2 * h, QImage::Format_RGB32);
    const QColor background(64, 128, 128);
    panel.fill(background);

    QPainter painter(&panel);
    QPalette palette;
    palette.setColor(QPalette::Light, background.lighter(160));
    palette.setColor(QPalette::Dark, background.darker(160));
    palette.setColor(QPalette::Mid, background.darker(130));
    qDrawShadeRect(&painter, panel.rect(), palette, true, 1, 0);  // etched

    QRect area = panel.rect().adjusted(30, 20, -30, -20);
    constexpr int kSingleLine = Qt::TextSingleLine | Qt::TextDontClip;
    painter.setFont(note);
    painter.setPen(QColor(255, 255, 208));
    painter.drawText(area, Qt::AlignBottom | Qt::AlignRight | kSingleLine, QStringLiteral("Initialize..."));

    area.setLeft(area.left() + 70);
    painter.setFont(title);
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | kSingleLine;
    painter.setPen(QColor(32, 32, 0));
    painter.drawText(area, flags, productName);
    painter.setPen(QColor(255, 255, 221));
    // The name is drawn twice, dark first and then light and 2 pixels up and to the left, which
    // leaves a dark shadow below and to the right.
    painter.drawText(area.translated(-2, -2), flags, productName);
    return panel;
}

bool Splash::Create(const std::string& productName, const QString& picturePath) {
    Destroy();
    image_ = LoadPicture(picturePath);
    picture_ = !image_.isNull();
    if (!picture_) image_ = RenderProductSplash(QString::fromStdString(productName));
    return picture_;
}

void Splash::Paint(QPainter& painter, const QRect& client) const {
    if (image_.isNull()) return;
    // Centred by integer halves; an image larger than the client gets a negative offset and is
    // clipped on both sides.
    const QPoint origin(client.left() + (client.width() - image_.width()) / 2,
                        client.top() + (client.height() - image_.height()) / 2);
    painter.drawImage(origin, image_);
}

void Splash::Destroy() {
    image_ = QImage();
    picture_ = false;
}

}  // namespace zp
