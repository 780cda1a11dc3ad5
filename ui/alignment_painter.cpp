/*
 * Paints alignment patterns with QPainter. Draw fills the client rectangle with the background of
 * the pattern kind, then dispatches by kind to the chessboard, the corner highlight or a quadrant.
 * DrawDots marks nine dot positions coloured by the state of each point in a DotGrid. All cell
 * geometry comes from AlignmentPattern::CellQuad plus an origin, so the same drawing serves a
 * window or an image. Both entry points save and restore the painter and turn antialiasing off, so
 * cell edges are hard pixel boundaries. The dot brushes are created lazily and can be released.
 */
#include "ui/alignment_painter.h"

#include <QPainter>
#include <QPolygon>

#include "vision/dot_grid.h"

namespace zp {
namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kDimOutline(128, 128, 128);
constexpr int kDotRadius = 15;

// A pen of width 0 is Qt's cosmetic one-pixel outline, drawn whatever the painter's transform.
void FillCell(QPainter& painter, const AlignmentPattern& pattern, int i, int j, QPoint origin, const QColor& fill,
              const QColor& outline) {
    const auto quad = pattern.CellQuad(i, j, cv::Point(origin.x(), origin.y()));
    QPolygon polygon;
    for (const cv::Point& p : quad) {
        polygon << QPoint(p.x, p.y);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(outline, 0));
    painter.drawPolygon(polygon);
}

// Parity of the cell: (0, 0) is light, (1, 0) and (0, 1) are dark.
bool IsDarkCell(int i, int j) { return (i + j) % 2 == 1; }

void DrawChessboard(QPainter& painter, const AlignmentPattern& pattern, QPoint origin, bool dimmed) {
    const QColor fill = dimmed ? kLightGrey : QColor(Qt::black);
    const QColor outline = dimmed ? kDimOutline : QColor(Qt::black);
    // Both loops run to the count inclusive, covering Columns() + 1 by Rows() + 1 cells.
    for (int j = 0; j <= pattern.Rows(); ++j) {
        for (int i = 0; i <= pattern.Columns(); ++i) {
            if (IsDarkCell(i, j)) {
                FillCell(painter, pattern, i, j, origin, fill, outline);
            }
        }
    }
}

void DrawCorner(QPainter& painter, const AlignmentPattern& pattern, QPoint origin) {
    // Guards an index outside the board and a zero column count, which the division below needs.
    if (pattern.cornerIndex < 0 || pattern.cornerIndex >= kMaxBoardPoints || pattern.Columns() <= 0) {
        return;
    }
    // E.g. 9 columns and cornerIndex 20 give m = 2, n = 2.
    const int m = pattern.cornerIndex % pattern.Columns();
    const int n = pattern.cornerIndex / pattern.Columns();
    const CellMask mask = MakeCellMask(m, n);
    // The mask is 8 by 8, row-major at i + 8 · j; only dark cells it marks are painted white.
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            if (mask[static_cast<std::size_t>(i + 8 * j)] != 0 && IsDarkCell(i, j)) {
                FillCell(painter, pattern, i, j, origin, Qt::white, Qt::white);
            }
        }
    }
}

void DrawQuadrant(QPainter& painter, const AlignmentPattern& pattern, const QRect& client, QPoint origin) {
    // q runs 0 to 3: odd is the right half, 2 and above the bottom, so q = 3 is bottom right.
    const int q = pattern.patternKind - kPatternQuadrantFirst;
    const bool right = q % 2 == 1;
    const bool bottom = q >= 2;
    if (pattern.quadrantFill != 0) {
        const int w = client.width() / 2;
        const int h = client.height() / 2;
        const QRect quadrant(client.left() + (right ? w : 0), client.top() + (bottom ? h : 0), w, h);
        // Inset by an eighth on each side: a 960 by 540 quadrant loses 120 pixels left and right
        // and 67 at top and bottom.
        painter.fillRect(quadrant.adjusted(w / 8, h / 8, -(w / 8), -(h / 8)), Qt::white);
        return;
    }
    const int halfColumns = pattern.Columns() / 2;
    const int halfRows = pattern.Rows() / 2;
    // E.g. 9 columns: halfColumns 4, the left half takes cells 0 to 4, the right 5 to 9; 6 rows
    // split as 0 to 3 and 4 to 6.
    const int i0 = right ? halfColumns + 1 : 0;
    const int i1 = right ? pattern.Columns() : halfColumns;
    const int j0 = bottom ? halfRows + 1 : 0;
    const int j1 = bottom ? pattern.Rows() : halfRows;
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (IsDarkCell(i, j)) {
                FillCell(painter, pattern, i, j, origin, Qt::white, Qt::black);
            }
        }
    }
}

}  // namespace

void AlignmentPainter::FillBackground(QPainter& painter, const AlignmentPattern& pattern, const QRect& rect) {
    switch (pattern.patternKind) {
        // Kinds outside 0 to 8 leave the rectangle as it was.
        case 0: case 1: case 3: painter.fillRect(rect, Qt::white); break;
        case 2: case 4: case 5: case 6: case 7: case 8: painter.fillRect(rect, Qt::black); break;
        default: break;
    }
}

void AlignmentPainter::Draw(QPainter& painter, const AlignmentPattern& pattern, const QRect& clientRect,
                            QPoint clientOrigin, bool dimmed) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    FillBackground(painter, pattern, clientRect);
    switch (pattern.patternKind) {
        case kPatternChessboard:
        case kPatternChessboardAgain: DrawChessboard(painter, pattern, clientOrigin, dimmed); break;
        case kPatternCorner: DrawCorner(painter, pattern, clientOrigin); break;
        case 5: case 6: case 7: case 8: DrawQuadrant(painter, pattern, clientRect, clientOrigin); break;
        default: break;
    }
    painter.restore();
}

void AlignmentPainter::EnsureBrushes() {
    // Each object is made only when absent, so repeated calls reuse it until ReleaseBrushes.
    if (!red_) red_ = QBrush(QColor(255, 0, 0));
    if (!green_) green_ = QBrush(QColor(0, 255, 0));
    if (!grey_) grey_ = QBrush(QColor(128, 128, 128));
    if (!navy_) navy_ = QBrush(QColor(0, 0, 128));
    if (!whitePen_) whitePen_ = QPen(Qt::white, 2);
}

void AlignmentPainter::ReleaseBrushes() {
    red_.reset();
    green_.reset();
    grey_.reset();
    navy_.reset();
    whitePen_.reset();
}

void AlignmentPainter::DrawDots(QPainter& painter, const AlignmentPattern& pattern, QPoint origin,
                                const DotGrid& dots) {
    EnsureBrushes();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(*whitePen_);
    // At least 1, so an empty pattern cannot divide by zero.
    const int columns = pattern.Columns() > 0 ? pattern.Columns() : 1;
    // Reverse order draws the first dot of kDotOrder last, on top where dots overlap.
    for (auto it = kDotOrder.rbegin(); it != kDotOrder.rend(); ++it) {
        const int d = *it;
        const int m = d % columns;
        const int n = d / columns;
        const cv::Point2f& p = dots.grid.points[static_cast<std::size_t>(d)];
        // Red by default, grey for a valid point, navy for one neither valid nor empty; the
        // current dot is green whatever its point.
        const QBrush* brush = &*red_;
        if (IsValidPoint(p)) {
            brush = &*grey_;
        } else if (!IsEmptyPoint(p)) {
            brush = &*navy_;
        }
        if (d == dots.current) {
            brush = &*green_;
        }
        // Dot d sits on node (m + 1, n + 1): with 9 columns, d = 10 lies two cells right of and
        // two below origin.
        const QPoint centre(origin.x() + (m + 1) * pattern.CellWidth(), origin.y() + (n + 1) * pattern.CellHeight());
        painter.setBrush(*brush);
        painter.drawEllipse(centre, kDotRadius, kDotRadius);
        // A white cross through the dot, with the pen set above.
        painter.drawLine(centre - QPoint(kDotRadius, 0), centre + QPoint(kDotRadius, 0));
        painter.drawLine(centre - QPoint(0, kDotRadius), centre + QPoint(0, kDotRadius));
    }
    painter.restore();
}

}  // namespace zp
