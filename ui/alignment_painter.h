// Draws the alignment patterns and the manual-alignment dots with QPainter, on a window or
// an off-screen image. The geometry comes from AlignmentPattern.
#pragma once

#include <optional>

#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QRect>

#include "board/alignment_pattern.h"
#include "vision/geometry_types.h"

class QPainter;

namespace zp {

class AlignmentPainter {
public:
    // Fills clientRect with the background of the pattern kind and draws its content.
    // clientOrigin is the screen position of the client area's top-left pixel.
    void Draw(QPainter& painter, const AlignmentPattern& pattern, const QRect& clientRect, QPoint clientOrigin,
              bool dimmed) const;
    // White for kinds 0, 1 and 3, black for 2 and 4 ... 8; any other kind leaves rect as it is.
    static void FillBackground(QPainter& painter, const AlignmentPattern& pattern, const QRect& rect);
    // The nine manual-alignment dots; origin is the board's top-left node in client coordinates.
    void DrawDots(QPainter& painter, const AlignmentPattern& pattern, QPoint origin, const DotGrid& dots);

    void EnsureBrushes();
    void ReleaseBrushes();
    bool HasBrushes() const { return red_.has_value(); }

private:
    std::optional<QBrush> red_;
    std::optional<QBrush> green_;
    std::optional<QBrush> grey_;
    std::optional<QBrush> navy_;
    std::optional<QPen> whitePen_;
};

}  // namespace zp
