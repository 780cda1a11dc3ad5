/*
 * Draws the logic's Canvas onto a borrowed QPainter whose client size is fixed when the canvas is
 * made, so one canvas serves one paint. Rectangles and text go straight to the painter in the
 * logic's colours, a bump edge is two nested one-pixel frames, and whole screens go to the
 * ScreenPainter hook.
 */
#include "platform/qt_canvas.h"

#include <utility>

namespace zp {

QColor ToQColor(PaintColour colour) { return QColor(colour.red, colour.green, colour.blue); }

QRect ToQRect(const DesktopRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

QtCanvas::QtCanvas(QPainter& painter, QSize client, ScreenPainter screens)
    : painter_(painter), client_(client), screens_(std::move(screens)) {}

DesktopSize QtCanvas::ClientSize() const { return {client_.width(), client_.height()}; }

void QtCanvas::FillRect(const DesktopRect& rect, PaintColour colour) {
    painter_.fillRect(ToQRect(rect), ToQColor(colour));
}

void QtCanvas::DrawBumpEdge(const DesktopRect& rect) {
    // Anything narrower or lower than 4 pixels has no room for the two nested frames and is not
    // drawn.
    if (rect.Width() < 4 || rect.Height() < 4) {
        return;
    }
    // Raised outer line (light top-left, dark bottom-right), sunken inner line (the reverse).
    const QColor light(255, 255, 255);
    const QColor shadow(160, 160, 160);
    const QColor darkShadow(105, 105, 105);
    const QColor highlight(227, 227, 227);
    const int l = rect.left;
    const int t = rect.top;
    // Right and bottom are treated as exclusive: left 0 and right 10 give lines from column 0 to
    // column 9.
    const int r = rect.right - 1;
    const int b = rect.bottom - 1;
    // Saving and restoring keeps the pens and the switched-off antialiasing out of later drawing;
    // without antialiasing each line stays on whole pixels.
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    auto frame = [this](int left, int top, int right, int bottom, const QColor& topLeft,
                        const QColor& bottomRight) {
        painter_.setPen(topLeft);
        painter_.drawLine(left, top, right, top);
        painter_.drawLine(left, top, left, bottom);
        painter_.setPen(bottomRight);
        painter_.drawLine(left, bottom, right, bottom);
        painter_.drawLine(right, top, right, bottom);
    };
    frame(l, t, r, b, light, darkShadow);
    frame(l + 1, t + 1, r - 1, b - 1, shadow, highlight);
    painter_.restore();
}

void QtCanvas::DrawText(int x, int y, const std::string& text, PaintColour colour) {
    painter_.save();
    painter_.setPen(ToQColor(colour));
    const QFontMetrics metrics(painter_.font());
    // The box is four client widths wide and 64 lines high so that long text fits inside it; it
    // only anchors the text's top-left at x, y, with tabs expanded.
    const QRect box(x, y, client_.width() * 4, metrics.height() * 64);
    painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                      QString::fromStdString(text));
    painter_.restore();
}

void QtCanvas::DrawScreen(ScreenKind screen, PaintColour background) {
    const QRect client(QPoint(0, 0), client_);
    // Without a hook, a screen is only its background colour over the whole client area.
    if (screens_) {
        screens_(painter_, client, screen, background);
        return;
    }
    painter_.fillRect(client, ToQColor(background));
}

}  // namespace zp
