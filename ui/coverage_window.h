// The out-of-coverage window: a frameless, topmost window over the whole desktop, green where
// the sensor cannot see the screen and white inside the outline of the camera frame on the
// screen. It is shown while the coverage question is open; the question's box belongs to it.
#pragma once

#include <QPolygon>
#include <QRect>
#include <QWidget>

class QPainter;

namespace zp {

inline constexpr QRgb kOutOfCoverageColour = qRgb(0, 128, 0);

// Fills `area` green, then white inside `outline` by the odd-even rule, so that a frame outline
// that folds over itself leaves its doubly covered parts green. The outline is in the same
// coordinates as `area`.
void PaintCoverage(QPainter& painter, const QRect& area, const QPolygon& outline);

class CoverageWindow final : public QWidget {
    Q_OBJECT

public:
    // `desktop`: the pen screen's (logical) geometry; `outline`: the camera frame's border in
    // the pen screen's device pixels (its top-left is (0, 0)). `owner` keeps it above itself.
    CoverageWindow(const QRect& desktop, const QPolygon& outline, QWidget* owner);

    const QPolygon& Outline() const { return outline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPolygon outline_;
};

}  // namespace zp
