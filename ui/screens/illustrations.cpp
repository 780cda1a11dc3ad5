/*
 * Draws the two waiting-screen pictures with QPainter onto a 96 x 96 RGB image filled with the
 * magenta key. It then reduces each picture to an 8-bit indexed image over a fixed nine-colour
 * palette. MakeIllustration picks the picture by id. DrawTransparent treats whatever colour the
 * top-left pixel holds as the key and clears every pixel of that colour, so both sheets start at
 * (2, 2) to leave that corner in key colour. DrawIllustration only works out where the picture
 * goes.
 */
#include "ui/screens/illustrations.h"

#include <QPainter>
#include <QVector>

namespace zp {

namespace {

// The palette both pictures are drawn with; the key colour is never used for content.
const QColor kKey(255, 0, 255);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kPenBody(0, 0, 128);
const QColor kPenGrip(64, 64, 64);
const QColor kGlow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

QImage ToIndexed(const QImage& rgb) {
    QVector<QRgb> table;
    // The key colour is palette entry 0, followed by every colour the drawings use.
    for (const QColor& c : {kKey, kBlack, kWhite, kGrey, kPenBody, kPenGrip, kGlow, kGreen, kRed}) {
        table.push_back(c.rgb());
    }
    // Without dithering, each pixel maps to its nearest palette entry. Key pixels stay exactly the
    // key, so they still match the top-left pixel later.
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

// A pen lying from the lower right towards its lit tip at tip.
void DrawPen(QPainter& p, QPoint tip) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGlow);
    // The glow is drawn first, so the pen body is painted over part of it.
    p.drawEllipse(tip, 7, 7);
    QPolygon body;
    // For tip (52, 50) the body corners are (52, 58), (60, 50), (92, 82) and (84, 90), which stays
    // inside the 96-pixel image.
    body << tip + QPoint(0, 8) << tip + QPoint(8, 0) << tip + QPoint(40, 32) << tip + QPoint(32, 40);
    p.setBrush(kPenBody);
    p.drawPolygon(body);
    QPolygon grip;
    // The grip is a smaller quad lying inside the body near the tip, so it reads as a band on the
    // pen.
    grip << tip + QPoint(4, 12) << tip + QPoint(12, 4) << tip + QPoint(18, 10) << tip + QPoint(10, 18);
    p.setBrush(kPenGrip);
    p.drawPolygon(grip);
}

QImage DrawAutoIllustration() {
    QImage image(kIllustrationSize, kIllustrationSize, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    // Anti-aliasing is off, so edges are drawn only in palette colours and add no blended shades
    // for the indexed conversion to round.
    p.setRenderHint(QPainter::Antialiasing, false);
    // A 6 x 5 chessboard on a white sheet with a grey frame.
    const QRect sheet(2, 2, 88, 72);
    p.fillRect(sheet, kWhite);
    p.setPen(kGrey);
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by 1 because a 1-pixel outline of a QRect reaches one pixel past its
    // right and bottom edges; this keeps the frame on the sheet.
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    constexpr int kCell = 12;
    const QPoint origin(10, 8);
    // Six 12-pixel cells by five span 72 x 60 from (10, 8) to (82, 68), inside the sheet. Cells
    // with an odd i + j are black, so the top-left cell is white.
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 6; ++i) {
            if ((i + j) % 2 == 1) {
                p.fillRect(QRect(origin + QPoint(i * kCell, j * kCell), QSize(kCell, kCell)), kBlack);
            }
        }
    }
    DrawPen(p, QPoint(52, 50));
    p.end();
    return ToIndexed(image);
}

QImage DrawManualIllustration() {
    QImage image(kIllustrationSize, kIllustrationSize, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect sheet(2, 2, 90, 74);
    p.fillRect(sheet, kWhite);
    p.setPen(kGrey);
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    // Nine targets: done ones grey, the one asked for green, the rest red.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int index = i + 3 * j;
            // The centres are x 16, 47, 78 and y 14, 38, 62. With radius 9 every target stays
            // inside the sheet, which spans 2 to 92 by 2 to 76.
            const QPoint centre(16 + i * 31, 14 + j * 24);
            // The white pen draws each circle's outline and its cross over the fill colour.
            p.setPen(kWhite);
            // Targets 0 to 3 are grey, target 4 (the centre) is green, and targets 5 to 8 are red.
            p.setBrush(index < 4 ? kGrey : (index == 4 ? kGreen : kRed));
            p.drawEllipse(centre, 9, 9);
            p.drawLine(centre - QPoint(9, 0), centre + QPoint(9, 0));
            p.drawLine(centre - QPoint(0, 9), centre + QPoint(0, 9));
        }
    }
    DrawPen(p, QPoint(50, 41));
    p.end();
    return ToIndexed(image);
}

}  // namespace

QImage MakeIllustration(int id) {
    switch (id) {
        case kIllustrationAutoId:
            return DrawAutoIllustration();
        case kIllustrationManualId:
            return DrawManualIllustration();
        default:
            return QImage();
    }
}

void DrawTransparent(QPainter& painter, int x, int y, const QImage& image) {
    if (image.isNull()) return;
    // The key is read from the picture itself, so any image whose corner pixel holds its
    // background works.
    const QRgb key = image.pixel(0, 0);
    // The image is converted to ARGB32 because an indexed image cannot hold the per-pixel alpha
    // set below.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < masked.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int col = 0; col < masked.width(); ++col) {
            // Only the RGB bits are compared, so the key matches whatever its alpha byte holds.
            if ((line[col] & 0x00FFFFFFu) == (key & 0x00FFFFFFu)) line[col] = qRgba(0, 0, 0, 0);
        }
    }
    painter.drawImage(QPoint(x, y), masked);
}

void DrawIllustration(QPainter& painter, const QImage& image, int desktopWidth, const DesktopRect& statusLine) {
    if (image.isNull()) return;
    // With desktop width 1920 the 96-pixel picture starts at x 912; y is 3 pixels below the status
    // line's bottom.
    DrawTransparent(painter, (desktopWidth - image.width()) / 2, statusLine.bottom + 3, image);
}

}  // namespace zp
