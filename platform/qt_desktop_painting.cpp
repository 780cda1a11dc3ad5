// The desktop on Qt: painting the windows in device pixels and measuring text in their font.
#include "platform/qt_desktop.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace zp {

// Splash is checked before screenPainter_, so the hook never receives the splash screen. Every
// other screen goes to the hook when one is set, and otherwise only gets the background fill.
void QtDesktop::PaintScreen(QPainter& painter, const QRect& client, ScreenKind screen,
                            PaintColour background) {
    if (screen == ScreenKind::Splash) {
        painter.fillRect(client, ToQColor(background));
        if (!splash_.isNull()) {
            // Integer centring: a 300-pixel-wide splash in an 800-wide client starts at x = 250. A
            // splash larger than the client gets a negative origin, so it is cropped on both
            // sides.
            const QPoint origin((client.width() - splash_.width()) / 2,
                                (client.height() - splash_.height()) / 2);
            painter.drawImage(origin, splash_);
        }
        return;
    }
    if (screenPainter_) {
        screenPainter_(painter, client, screen, background);
        return;
    }
    painter.fillRect(client, ToQColor(background));
}

void QtDesktop::PaintMainWindow(QPainter& painter, QSize client) {
    // Without an events receiver nothing is drawn, not even a background.
    if (events_ == nullptr) {
        return;
    }
    int originX = 0;
    int originY = 0;
    MainClientOrigin(originX, originY);  // refreshes the value other threads read
    // The logic paints in device pixels: a pattern's edge lies on the pixel it computed.
    const double ratio = painter.device()->devicePixelRatioF();
    // Declared before the canvas, so it is destroyed after it and is in force for every drawing
    // call made through the canvas.
    const DevicePainting devicePixels(painter, ratio);
    // The canvas size is converted with the painter's own ratio, so the logic's sizes and the
    // painter's scale agree. Screen fills come back through PaintScreen.
    QtCanvas canvas(painter, LogicalToDeviceSize(client, ratio),
                    [this](QPainter& p, const QRect& r, ScreenKind s, PaintColour b) {
                        PaintScreen(p, r, s, b);
                    });
    events_->Paint(canvas);
}

// Painted like the main window, except that the client origin is not refreshed and the logic's
// PaintOverlay is called.
void QtDesktop::PaintOverlayWindow(QPainter& painter, QSize client) {
    if (events_ == nullptr) {
        return;
    }
    const double ratio = painter.device()->devicePixelRatioF();
    const DevicePainting devicePixels(painter, ratio);
    QtCanvas canvas(painter, LogicalToDeviceSize(client, ratio),
                    [this](QPainter& p, const QRect& r, ScreenKind s, PaintColour b) {
                        PaintScreen(p, r, s, b);
                    });
    events_->PaintOverlay(canvas);
}

int QtDesktop::TextLineHeight() const {
    // Before the main window exists, the application font is measured instead.
    const QFont font = mainWindow_ != nullptr ? mainWindow_->font() : QApplication::font();
    // No painter is at hand here, so the pen screen's ratio converts the height to device pixels.
    return LogicalToDeviceLength(QFontMetrics(font).height(), PenScale().ratio);
}

DesktopSize QtDesktop::MeasureText(const std::string& text) const {
    const QFont font = mainWindow_ != nullptr ? mainWindow_->font() : QApplication::font();
    // The 2^20-pixel square is wide enough that no line wraps. Only newlines break lines, and tabs
    // expand, so the height grows with each line.
    const QRect box = QFontMetrics(font).boundingRect(
        QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
        QString::fromStdString(text));
    const QSize device = LogicalToDeviceSize(box.size(), PenScale().ratio);
    return {device.width(), device.height()};
}

}  // namespace zp
