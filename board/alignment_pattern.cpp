/*
 * Lays out the alignment chessboard on the desktop, steps the shown pattern through its two
 * cycles, and turns a found corner grid into camera and plane point pairs. Layout reads the board
 * size, so SetBoardSize must come first for a new size to take effect. Layout fills the node table
 * that NodePosition, BoardCorners, CellQuad and BuildPointSet then read.
 */
#include "board/alignment_pattern.h"

#include <algorithm>

namespace zp {

AlignmentPattern::AlignmentPattern() = default;

void AlignmentPattern::SetBoardSize(int32_t columns, int32_t rows) {
    // The node table has room for at most 7 inner corners each way.
    columns_ = std::clamp(columns, 1, kNodeStride - 2);
    rows_ = std::clamp(rows, 1, kNodeStride - 2);
}

void AlignmentPattern::Layout(const LayoutValues& values, const LayoutMetrics& metrics) {
    values_ = values;
    const int32_t left = metrics.workLeft + 10;
    const int32_t right = metrics.workRight - 10;
    const int32_t areaTop = metrics.workTop + 10;
    const int32_t areaBottom = metrics.workBottom - 10;
    // Room is kept above the board for the caption, the menu and two lines of status text.
    const int32_t top = areaTop + metrics.menuHeight + 2 * metrics.lineHeight + metrics.captionHeight +
                        metrics.borderWidth + 6;
    const int32_t bottom = areaBottom - 2 * metrics.captionHeight;

    // Columns + 1 cells span the board, one more than the inner corners: with left 10, right 810
    // and 7 columns, each cell is 800 / 8 = 100 px.
    cellWidth_ = (right - left) / (columns_ + 1);
    cellHeight_ = (bottom - top) / (rows_ + 1);
    // A percent outside 1 ... 150 is ignored and the fitted size is kept; 120 turns a 100 px cell
    // into 120 px.
    if (values.widthPercent > 0 && values.widthPercent <= 150) {
        cellWidth_ = values.widthPercent * cellWidth_ / 100;
    }
    if (values.heightPercent > 0 && values.heightPercent <= 150) {
        cellHeight_ = values.heightPercent * cellHeight_ / 100;
    }
    boardWidth_ = (columns_ + 1) * cellWidth_;
    boardHeight_ = (rows_ + 1) * cellHeight_;
    // Centred in the reduced area, then shifted by a percent of the whole work area: xOffset 5 on
    // a 1920 px width moves it 96 px.
    boardLeft_ = (right + left) / 2 - boardWidth_ / 2;
    boardTop_ = (bottom + top) / 2 - boardHeight_ / 2;
    if (values.xOffset != 0) {
        boardLeft_ += values.xOffset * (metrics.workRight - metrics.workLeft) / 100;
    }
    if (values.yOffset != 0) {
        boardTop_ += values.yOffset * (metrics.workBottom - metrics.workTop) / 100;
    }
    // Clearing first makes nodes beyond a smaller board read (0, 0) rather than positions from an
    // earlier layout.
    nodes_.fill(cv::Point(0, 0));
    for (int32_t j = 0; j <= rows_ + 1; ++j) {
        for (int32_t i = 0; i <= columns_ + 1; ++i) {
            nodes_[static_cast<std::size_t>(i + kNodeStride * j)] =
                cv::Point(boardLeft_ + i * cellWidth_, boardTop_ + j * cellHeight_);
        }
    }
}

cv::Point AlignmentPattern::NodePosition(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= kNodeStride || j >= kNodeStride) {
        return {0, 0};
    }
    return nodes_[static_cast<std::size_t>(i + kNodeStride * j)];
}

BoardRectangle AlignmentPattern::BoardCorners() const {
    const cv::Point first = NodePosition(1, 1);
    // Nodes 0 and columns + 1 are the board's outer edges, so the inner corners run from 1 to
    // columns.
    const cv::Point last = NodePosition(columns_, rows_);
    return {first.x, first.y, last.x, last.y};
}

std::array<cv::Point, 4> AlignmentPattern::CellQuad(int32_t i, int32_t j, cv::Point clientOrigin) const {
    return {NodePosition(i, j) - clientOrigin, NodePosition(i + 1, j) - clientOrigin,
            NodePosition(i + 1, j + 1) - clientOrigin, NodePosition(i, j + 1) - clientOrigin};
}

void AlignmentPattern::NextPattern() {
    const int32_t from = patternKind;
    switch (from) {
        case 0: case 1: case 2: case 3: patternKind = from + 1; break;
        case 4: patternKind = 0; break;
        case 5: case 6: case 7: patternKind = from + 1; break;
        case 8: patternKind = 5; break;
        default: break;
    }
    // A corner index is set only on the step from 3 into the corner pattern.
    cornerIndex = (from == 3) ? 0 : kNoCorner;
}

CellMask MakeCellMask(int32_t m, int32_t n) {
    CellMask mask{};
    for (int32_t dj = 0; dj <= 1; ++dj) {
        for (int32_t di = 0; di <= 1; ++di) {
            const int32_t i = m + di;
            const int32_t j = n + dj;
            // Cells off the 8 x 8 board are dropped: m = 7 marks only column 7.
            if (i >= 0 && i < 8 && j >= 0 && j < 8) {
                mask[static_cast<std::size_t>(i + 8 * j)] = 1;
            }
        }
    }
    return mask;
}

PointSet BuildPointSet(const AlignmentPattern& pattern, const CornerGrid& grid, float factor) {
    PointSet set{};
    const int32_t columns = pattern.Columns();
    for (int32_t n = 0; n < pattern.Rows(); ++n) {
        for (int32_t m = 0; m < columns; ++m) {
            const int32_t index = m + n * columns;
            // Skips grid points the fixed-size arrays have no room for.
            if (index >= kMaxBoardPoints) {
                continue;
            }
            const cv::Point2f& p = grid.points[static_cast<std::size_t>(index)];
            if (!IsValidPoint(p)) {
                continue;
            }
            const auto k = static_cast<std::size_t>(set.count);
            set.camera[k] = p;
            const cv::Point node = pattern.NodePosition(m + 1, n + 1);
            // Only x is scaled by factor; y stays in desktop pixels and every plane point has z =
            // 0.
            set.plane[k] = cv::Point3f(factor * static_cast<float>(node.x), static_cast<float>(node.y), 0.0f);
            set.count = static_cast<int32_t>(k) + 1;
        }
    }
    return set;
}

}  // namespace zp
