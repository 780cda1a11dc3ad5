// The logic's painting surface on a QPainter: the main window's or the overlay's paint, or an
// off-screen image in tests.
#pragma once

#include <QFont>
#include <QPainter>
#include <QSize>
#include <functional>

#include "app/desktop.h"

namespace zp {

// Draws a whole screen of the ui layer into `client`; `background` is the mode background.
using ScreenPainter =
    std::function<void(QPainter& painter, const QRect& client, ScreenKind screen, PaintColour background)>;

class QtCanvas final : public Canvas {
public:
    QtCanvas(QPainter& painter, QSize client, ScreenPainter screens);

    DesktopSize ClientSize() const override;
    void FillRect(const DesktopRect& rect, PaintColour colour) override;
    void DrawBumpEdge(const DesktopRect& rect) override;
    void DrawText(int x, int y, const std::string& text, PaintColour colour) override;
    void DrawScreen(ScreenKind screen, PaintColour background) override;

private:
    QPainter& painter_;
    QSize client_;
    ScreenPainter screens_;
};

QColor ToQColor(PaintColour colour);
QRect ToQRect(const DesktopRect& rect);

}  // namespace zp
