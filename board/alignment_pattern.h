// Where the alignment chessboard lies on the desktop, which pattern is shown, and the point
// pairs a found corner grid yields. No Qt here: the workflows call this from the capture thread.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "vision/geometry_types.h"

namespace zp {

// Desktop metrics the layout depends on; the platform layer reads them from the desktop.
struct LayoutMetrics {
    int32_t workLeft = 0;   // work area, right and bottom exclusive
    int32_t workTop = 0;
    int32_t workRight = 0;
    int32_t workBottom = 0;
    int32_t menuHeight = 0;
    int32_t captionHeight = 0;
    int32_t borderWidth = 0;
    int32_t lineHeight = 0;  // text line height of the main window
};

// The five layout values: offsets and cell sizes in percent, and one value kept unused.
struct LayoutValues {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t widthPercent = 100;
    int32_t heightPercent = 100;
    int32_t extra = 0;
};

struct BoardRectangle {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Pattern kinds the alignment screen shows.
enum PatternKind : int32_t {
    kPatternChessboard = 0,
    kPatternWhite = 1,
    kPatternBlack = 2,
    kPatternChessboardAgain = 3,
    kPatternCorner = 4,
    kPatternQuadrantFirst = 5,  // 5 ... 8: top-left, top-right, bottom-left, bottom-right
    kPatternQuadrantLast = 8,
};

inline constexpr int32_t kNoCorner = 35;
inline constexpr int kNodeStride = 9;

// One byte a board cell, cell (i, j) at i + 8 j.
using CellMask = std::array<uint8_t, 64>;

class AlignmentPattern {
public:
    AlignmentPattern();

    // Inner corners across and down: 7 x 5 on a landscape desktop, 5 x 7 on a portrait one.
    void SetBoardSize(int32_t columns, int32_t rows);

    void Layout(const LayoutValues& values, const LayoutMetrics& metrics);
    // Node (i, j), i = 0 ... columns + 1, j = 0 ... rows + 1; (0, 0) outside that range.
    cv::Point NodePosition(int32_t i, int32_t j) const;
    // The first and the last inner corner.
    BoardRectangle BoardCorners() const;
    // Cell (i, j) as four points in client coordinates; clientOrigin is the screen position
    // of the client area's top-left pixel.
    std::array<cv::Point, 4> CellQuad(int32_t i, int32_t j, cv::Point clientOrigin) const;
    // 0 -> 1 -> 2 -> 3 -> 4 -> 0 and 5 -> 6 -> 7 -> 8 -> 5.
    void NextPattern();

    int32_t patternKind = kPatternChessboard;
    int32_t cornerIndex = kNoCorner;
    int32_t quadrantFill = 0;

    const LayoutValues& Values() const { return values_; }
    int32_t CellWidth() const { return cellWidth_; }
    int32_t CellHeight() const { return cellHeight_; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    int32_t BoardWidth() const { return boardWidth_; }
    int32_t BoardHeight() const { return boardHeight_; }
    int32_t BoardLeft() const { return boardLeft_; }
    int32_t BoardTop() const { return boardTop_; }

private:
    LayoutValues values_{0, 0, 100, 100, 0};
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    int32_t columns_ = 7;
    int32_t rows_ = 5;
    int32_t boardWidth_ = 0;
    int32_t boardHeight_ = 0;
    int32_t boardLeft_ = 0;
    int32_t boardTop_ = 0;
    std::array<cv::Point, kNodeStride * kNodeStride> nodes_{};
};

// The four cells around inner corner (m, n): cells (m, n), (m + 1, n), (m, n + 1), (m + 1, n + 1).
CellMask MakeCellMask(int32_t m, int32_t n);

// Pairs of camera point and plane point for every valid grid point, in grid order; plane x is
// the drawn node's x times factor.
PointSet BuildPointSet(const AlignmentPattern& pattern, const CornerGrid& grid, float factor);

}  // namespace zp
