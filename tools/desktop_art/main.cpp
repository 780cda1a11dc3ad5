// zp-make-desktop-art: draws what the installed program shows the desktop before it runs: the
// menu icon in the hicolor sizes and the splash picture. A helper of the build, not installed.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "platform/app_icon.h"

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool WriteIcons(const QString& root) {
    for (int size : kIconSizes) {
        const QString folder = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder)) return false;
        if (!zp::DrawAppIcon(size).save(folder + QStringLiteral("/zorvanepen.png"), "PNG")) return false;
    }
    return true;
}

// The icon and the product's name on the icon's dark blue.
bool WriteSplash(const QString& root) {
    QImage splash(480, 270, QImage::Format_RGB32);
    splash.fill(QColor(24, 52, 104));
    QPainter painter(&splash);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QPoint(40, 71), zp::DrawAppIcon(128));
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(235, 235, 240));
    painter.drawText(QRect(190, 95, 270, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZorvanePen"));
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(210, 225, 245));
    painter.drawText(QRect(192, 145, 270, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Starting the pen..."));
    painter.end();
    return splash.save(root + QStringLiteral("/splash.jpg"), "JPG", 90);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zp-make-desktop-art OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    // Drawing needs fonts but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(root) || !WriteIcons(root) || !WriteSplash(root)) {
        std::fprintf(stderr, "zp-make-desktop-art: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
