/*
 * Gives the start-up splash as a QImage: LoadSplashPicture reads a picture file and answers a null
 * image when there is none, and RenderTextSplash paints a panel with the given name and a small
 * note for the caller to show in its place.
 */
#include "platform/splash_picture.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

namespace zp {

QImage LoadSplashPicture(const QString& path) {
    const QFileInfo info(path);
    // A missing path, a folder or an empty file gives a null image before any reader is made.
    if (!info.isFile() || info.size() == 0) {
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage RenderTextSplash(const QString& name) {
    QFont title(QStringLiteral("Arial"));
    title.setStyleHint(QFont::SansSerif);
    title.setPixelSize(100);
    title.setItalic(true);
    title.setWeight(QFont::Medium);
    QFont note = title;
    note.setPixelSize(25);

    const QRect measured = QFontMetrics(title).boundingRect(name);
    const int w = std::max(measured.width(), 1);
    const int h = std::max(QFontMetrics(title).height(), 1);
    // One line height of margin on each side of the name and two line heights in all; e.g. a name
    // 600 pixels wide with h = 115 gives a panel of 830 by 230.
    QImage panel(w + 2 * h, 2 * h, QImage::Format_RGB32);
    panel.fill(QColor(64, 128, 128));

    QPainter painter(&panel);
    // Etched edge: a dark line with a light one inside it.
    QRect edge = panel.rect().adjusted(0, 0, -1, -1);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(edge.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(edge.adjusted(1, 1, 0, 0));

    QRect area = panel.rect().adjusted(30, 20, -30, -20);
    painter.setFont(note);
    painter.setPen(QColor(255, 255, 208));
    painter.drawText(area, Qt::AlignBottom | Qt::AlignRight | Qt::TextSingleLine | Qt::TextDontClip,
                     QStringLiteral("Initialize..."));

    area.setLeft(area.left() + 70);
    painter.setFont(title);
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip;
    painter.setPen(QColor(32, 32, 0));
    painter.drawText(area, flags, name);
    painter.setPen(QColor(255, 255, 221));
    // The light copy, drawn two pixels up and left of the dark one, leaves the dark one showing as
    // a shadow.
    painter.drawText(area.translated(-2, -2), flags, name);
    return panel;
}

}  // namespace zp
