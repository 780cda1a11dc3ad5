// Operations on chessboard corner grids: addressing by column and row, mirroring, the tests
// that accept a grid, rejection of stray corners and merging of corners found one at a time.
// Board geometry is passed in: 7 x 5 inner corners on a landscape desktop, 5 x 7 on a portrait
// one. Operations that look at "all corners" use the first 35 points.
#pragma once

#include <array>
#include <vector>

#include <opencv2/core/types.hpp>

#include "vision/geometry_types.h"

namespace zp {

struct BoardSize {
    int columns = 7;
    int rows = 5;
};

struct GridCellPosition {
    int column = 0;
    int row = 0;
};

// Column and row statistics of the valid points of a grid (see ComputeGridStats):
//   [i]      x: mean x of column i, y: mean y of row i (-1 when it has no valid point)
//   [7 + i]  mean absolute deviation of those x (y) from their mean (-1 when none)
//   [14]     mean spacing of neighbouring column (row) means (-1 when not measurable)
//   [15]     column (row) direction: +1, -1 or 0
using GridStats = std::array<cv::Point2f, 16>;
inline constexpr int kStatsDeviation = 7;
inline constexpr int kStatsSpacing = 14;
inline constexpr int kStatsDirection = 15;

// Corners accepted so far while the board is searched one corner at a time.
using CornerList = std::vector<cv::Point2f>;

int GridIndex(const BoardSize& board, int column, int row);
GridCellPosition GridCell(const BoardSize& board, int index);
cv::Point2f GridPoint(const CornerGrid& grid, const BoardSize& board, int column, int row);

// Swaps columns i and columns - 1 - i, then rows j and rows - 1 - j; count is unchanged.
void MirrorGrid(CornerGrid& grid, const BoardSize& board, bool mirrorColumns, bool mirrorRows);

// True when all 35 corners are present, every row runs the way row 0 runs in x, every column
// the way corner 0 to corner 34 runs in y, and no two corners are near duplicates.
bool CheckGridOrder(const CornerGrid& grid, const BoardSize& board);

// Two valid points among the first 35 within 3 pixels of each other in both x and y.
bool HasNearDuplicates(const CornerGrid& grid);

// Sets count to the number of valid points among the first 35 and returns it.
int CountValid(CornerGrid& grid);

// Valid points among the first 35 move to the front in order; everything else becomes (0, 0).
void CompactGrid(CornerGrid& grid);

// Index of the first valid point among the first 35 within tolerance of point in x and y;
// -1 when point is not valid, the grid is empty, or there is none.
int FindNearPoint(const CornerGrid& grid, cv::Point2f point, float tolerance);

GridStats ComputeGridStats(const CornerGrid& grid, const BoardSize& board);

// Negates the coordinates of points outside their column's or row's band, in two passes.
// Returns -1 when a direction is 0, else the rejections made over both passes (a point
// rejected in both counts twice); ends with CountValid.
int RejectOutliers(CornerGrid& grid, const BoardSize& board);

// Appends the grid's new valid points to list; points within 3 pixels of a listed one become
// (0, 0). The grid is then compacted, so it holds only the new corners.
void MergeIntoList(CornerList& list, CornerGrid& grid);

}  // namespace zp
