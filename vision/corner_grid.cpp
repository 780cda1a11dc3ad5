/*
 * Addresses, checks, filters and merges chessboard corner grids stored column-fastest in a
 * CornerGrid, with index = column + row * columns. Validity is read from the coordinates
 * themselves (both positive), so rejection marks a point by negating a coordinate, and compaction
 * or merging clears a slot to (0, 0). count is a separate field: CountValid, CompactGrid and
 * RejectOutliers rewrite it, while FindNearPoint and MergeIntoList rely on it. RejectOutliers
 * builds on ComputeGridStats, which averages each column's x and each row's y and derives line
 * spacing and direction from those means. MergeIntoList reads only the first count slots, so it
 * expects a compacted grid, and it leaves the grid compacted again.
 */
#include "vision/corner_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zp {

namespace {

// Operations over "all corners" look at the board's 35 points; the spare slot is never used.
constexpr int kAll = kMaxBoardPoints;
// Column and row statistics have room for seven of each.
constexpr int kMaxLines = 7;

// Admits any board of at least one corner that fits the 36 slots, so 6 x 6 or 1 x 36 pass as well
// as 7 x 5; the column and row loops below rely on it to stay inside points.
bool BoardFits(const BoardSize& b) {
    return b.columns >= 1 && b.rows >= 1 && b.columns * b.rows <= kGridSlots;
}

bool Near(const cv::Point2f& a, const cv::Point2f& b, float tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// Gives 0 for equal ends, which RejectOutliers treats as a grid it cannot use.
float Sign(float v) { return v > 0.f ? 1.f : (v < 0.f ? -1.f : 0.f); }

// Mean and mean absolute deviation of one coordinate over the valid points of one line.
struct LineStats {
    // -1 in both fields means the line had no valid point; valid coordinates are positive, so -1
    // cannot be a real mean.
    float mean = -1.f;
    float deviation = -1.f;
};

// Two passes over the same indices: the first sums the chosen coordinate of valid points for the
// mean, the second averages their absolute distance from it. Example: x values 10, 12 and 20 give
// mean 14 and deviation (4 + 2 + 6) / 3 = 4. Rejected or empty slots count in neither pass.
template <typename Coordinate>
LineStats StatsOf(const CornerGrid& grid, const int* indices, int n, Coordinate coordinate) {
    double sum = 0.0;
    int valid = 0;
    for (int k = 0; k < n; ++k) {
        const cv::Point2f& p = grid.points[static_cast<size_t>(indices[k])];
        if (IsValidPoint(p)) {
            sum += coordinate(p);
            ++valid;
        }
    }
    LineStats s;
    if (valid == 0) {
        return s;
    }
    s.mean = static_cast<float>(sum / valid);
    double deviation = 0.0;
    for (int k = 0; k < n; ++k) {
        const cv::Point2f& p = grid.points[static_cast<size_t>(indices[k])];
        if (IsValidPoint(p)) {
            deviation += std::abs(coordinate(p) - s.mean);
        }
    }
    s.deviation = static_cast<float>(deviation / valid);
    return s;
}

// Spacing and direction of a sequence of line means (-1 marks a line without points).
std::pair<float, float> SpacingAndDirection(const float* means, int n) {
    // Only neighbouring means that are both present form a pair, and each difference is truncated
    // to whole pixels before it is summed. Example: means 10.0, 30.7, -1, 70.2 give one pair and
    // spacing 20.
    int pairs = 0;
    int64_t sum = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (means[i] >= 0.f && means[i + 1] >= 0.f) {
            sum += std::abs(static_cast<int64_t>(means[i + 1] - means[i]));
            ++pairs;
        }
    }
    const float spacing = (n < 2 || pairs == 0) ? -1.f : static_cast<float>(sum) / static_cast<float>(pairs);
    // Direction compares the first and last present means and ignores any gaps between them; a
    // single present line gives 0.
    float first = -1.f;
    for (int i = 0; i < n; ++i) {
        if (means[i] >= 0.f) {
            first = means[i];
            break;
        }
    }
    float last = -1.f;
    for (int i = n - 1; i >= 0; --i) {
        if (means[i] >= 0.f) {
            last = means[i];
            break;
        }
    }
    return {spacing, Sign(last - first)};
}

}  // namespace

// There is no range check here; GridPoint checks the result against the slots.
int GridIndex(const BoardSize& board, int column, int row) { return column + row * board.columns; }

// Inverse of GridIndex for index >= 0: with 7 columns, index 17 is column 3, row 2. A board
// without columns gives (0, 0) instead of dividing by zero.
GridCellPosition GridCell(const BoardSize& board, int index) {
    if (board.columns < 1) {
        return {};
    }
    return {index % board.columns, index / board.columns};
}

// Only the flat index is checked, against the 36 slots, not the column against the board's width;
// an index out of range gives (0, 0), an empty slot.
cv::Point2f GridPoint(const CornerGrid& grid, const BoardSize& board, int column, int row) {
    const int index = GridIndex(board, column, row);
    if (index < 0 || index >= kGridSlots) {
        return {};
    }
    return grid.points[static_cast<size_t>(index)];
}

void MirrorGrid(CornerGrid& grid, const BoardSize& board, bool mirrorColumns, bool mirrorRows) {
    if (!BoardFits(board)) {
        return;
    }
    auto at = [&](int column, int row) -> cv::Point2f& {
        return grid.points[static_cast<size_t>(GridIndex(board, column, row))];
    };
    if (mirrorColumns) {
        for (int j = 0; j < board.rows; ++j) {
            // Swapping stops at the middle, so an odd line keeps its centre in place: with 7
            // columns, i runs 0 to 2 and column 3 stays.
            for (int i = 0; i < board.columns / 2; ++i) {
                std::swap(at(i, j), at(board.columns - 1 - i, j));
            }
        }
    }
    if (mirrorRows) {
        for (int i = 0; i < board.columns; ++i) {
            for (int j = 0; j < board.rows / 2; ++j) {
                std::swap(at(i, j), at(i, board.rows - 1 - j));
            }
        }
    }
}

bool CheckGridOrder(const CornerGrid& grid, const BoardSize& board) {
    // Needs count and the board size both at least 35, which together with BoardFits leaves only
    // boards of 35 or 36 corners.
    if (grid.count < kAll || !BoardFits(board) || board.columns * board.rows < kAll) {
        return false;
    }
    const auto p = [&](int column, int row) { return GridPoint(grid, board, column, row); };
    // The x direction is fixed by the two ends of row 0 and the y direction by slots 0 and 34;
    // every row and column must then move strictly that way, so equal neighbours fail.
    const float x0 = grid.points[0].x;
    const float xe = grid.points[static_cast<size_t>(board.columns - 1)].x;
    if (x0 == xe) {
        return false;
    }
    const bool xIncreasing = x0 < xe;
    for (int j = 0; j < board.rows; ++j) {
        for (int i = 0; i + 1 < board.columns; ++i) {
            const float a = p(i, j).x;
            const float b = p(i + 1, j).x;
            // Written as negated comparisons so that a NaN coordinate fails the test.
            if (xIncreasing ? !(b > a) : !(b < a)) {
                return false;
            }
        }
    }
    // Equal y at slots 0 and 34 counts as decreasing.
    const bool yIncreasing = grid.points[0].y < grid.points[kAll - 1].y;
    for (int i = 0; i < board.columns; ++i) {
        for (int j = 0; j + 1 < board.rows; ++j) {
            const float a = p(i, j).y;
            const float b = p(i, j + 1).y;
            if (yIncreasing ? !(b > a) : !(b < a)) {
                return false;
            }
        }
    }
    return !HasNearDuplicates(grid);
}

bool HasNearDuplicates(const CornerGrid& grid) {
    // Compares every valid pair among the first 35 slots once (at most 595 comparisons) and stops
    // at the first pair within 3 pixels on both axes.
    for (int i = 0; i < kAll; ++i) {
        const cv::Point2f& a = grid.points[static_cast<size_t>(i)];
        if (!IsValidPoint(a)) {
            continue;
        }
        for (int k = i + 1; k < kAll; ++k) {
            const cv::Point2f& b = grid.points[static_cast<size_t>(k)];
            if (IsValidPoint(b) && Near(a, b, 3.f)) {
                return true;
            }
        }
    }
    return false;
}

int CountValid(CornerGrid& grid) {
    // The spare 36th slot is never counted.
    grid.count = static_cast<int32_t>(
        std::count_if(grid.points.begin(), grid.points.begin() + kAll, [](const cv::Point2f& p) {
            return IsValidPoint(p);
        }));
    return grid.count;
}

// Keeps order: valid points keep their relative order, rejected, skipped and empty slots are
// dropped, and every slot from count on, the spare one included, is zeroed. Example: (5, 5), (-5,
// 7), (9, 9) become (5, 5), (9, 9), (0, 0) with count 2.
void CompactGrid(CornerGrid& grid) {
    size_t n = 0;
    for (size_t i = 0; i < static_cast<size_t>(kAll); ++i) {
        if (IsValidPoint(grid.points[i])) {
            grid.points[n++] = grid.points[i];
        }
    }
    grid.count = static_cast<int32_t>(n);
    for (; n < grid.points.size(); ++n) {
        grid.points[n] = cv::Point2f(0.f, 0.f);
    }
}

int FindNearPoint(const CornerGrid& grid, cv::Point2f point, float tolerance) {
    // Relies on count: a grid filled without updating count reports no match. The result is a slot
    // index, not a rank among valid points.
    if (!IsValidPoint(point) || grid.count == 0) {
        return -1;
    }
    for (int i = 0; i < kAll; ++i) {
        const cv::Point2f& p = grid.points[static_cast<size_t>(i)];
        if (IsValidPoint(p) && Near(p, point, tolerance)) {
            return i;
        }
    }
    return -1;
}

// Column i's mean goes into stats[i].x and row j's into stats[j].y, so slot i holds two unrelated
// lines. At most seven columns and seven rows are summarised, yet each column still reads all
// board.rows corners, so indices has room for 36.
GridStats ComputeGridStats(const CornerGrid& grid, const BoardSize& board) {
    GridStats stats{};
    if (!BoardFits(board)) {
        return stats;
    }
    const int columns = std::min(board.columns, kMaxLines);
    const int rows = std::min(board.rows, kMaxLines);
    int indices[kGridSlots];
    float columnMeans[kMaxLines];
    float rowMeans[kMaxLines];
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < board.rows; ++j) {
            indices[j] = GridIndex(board, i, j);
        }
        const LineStats s = StatsOf(grid, indices, board.rows, [](const cv::Point2f& p) { return p.x; });
        stats[static_cast<size_t>(i)].x = s.mean;
        stats[static_cast<size_t>(kStatsDeviation + i)].x = s.deviation;
        columnMeans[i] = s.mean;
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < board.columns; ++i) {
            indices[i] = GridIndex(board, i, j);
        }
        const LineStats s = StatsOf(grid, indices, board.columns, [](const cv::Point2f& p) { return p.y; });
        stats[static_cast<size_t>(j)].y = s.mean;
        stats[static_cast<size_t>(kStatsDeviation + j)].y = s.deviation;
        rowMeans[j] = s.mean;
    }
    // Spacing and direction come from the line means, not from single corners, so one stray corner
    // moves them only through its line's mean.
    const auto [columnSpacing, columnDirection] = SpacingAndDirection(columnMeans, columns);
    const auto [rowSpacing, rowDirection] = SpacingAndDirection(rowMeans, rows);
    stats[kStatsSpacing] = {columnSpacing, rowSpacing};
    stats[kStatsDirection] = {columnDirection, rowDirection};
    return stats;
}

int RejectOutliers(CornerGrid& grid, const BoardSize& board) {
    if (!BoardFits(board)) {
        return -1;
    }
    // The untouched grid is kept so the second pass can start again from it.
    const CornerGrid original = grid;
    const int columns = std::min(board.columns, kMaxLines);
    const int rows = std::min(board.rows, kMaxLines);
    int rejections = 0;
    // The first pass (k = 2) uses a wide band on stats of the full grid. The second pass
    // recomputes the stats with the first pass's rejections left out, restores the original and
    // applies the narrower k = 1 band, so only the second pass's negations remain in the grid.
    for (int k = 2; k >= 1; --k) {
        const GridStats stats = ComputeGridStats(grid, board);
        const cv::Point2f spacing = stats[kStatsSpacing];
        const cv::Point2f direction = stats[kStatsDirection];
        // A zero direction means the means give no ordering. If this happens in the second pass,
        // the grid still holds the first pass's negations and count is not recomputed.
        if (direction.x == 0.f || direction.y == 0.f) {
            return -1;
        }
        if (k == 1) {
            grid = original;
        }
        const float kf = static_cast<float>(k);
        for (int i = 0; i < columns; ++i) {
            const float mean = stats[static_cast<size_t>(i)].x;
            const float deviation = stats[static_cast<size_t>(kStatsDeviation + i)].x;
            // With direction +1 the band is mean ± (deviation + k * spacing): mean 100, deviation
            // 2, spacing 40 and k = 2 give 18 to 182. With direction -1 the spacing term is
            // subtracted from the half-width instead, and min and max put the two ends in order.
            const float lo = mean - deviation - spacing.x * direction.x * kf;
            const float hi = mean + deviation + spacing.x * direction.x * kf;
            const float low = std::min(lo, hi);
            const float high = std::max(lo, hi);
            for (int j = 0; j < board.rows; ++j) {
                cv::Point2f& p = grid.points[static_cast<size_t>(GridIndex(board, i, j))];
                // Only points with positive x are tested; negating x makes the point invalid but
                // keeps its magnitude, which is the rejected form.
                if (p.x > 0.f && (p.x < low || p.x > high)) {
                    p.x = -p.x;
                    ++rejections;
                }
            }
        }
        for (int j = 0; j < rows; ++j) {
            const float mean = stats[static_cast<size_t>(j)].y;
            const float deviation = stats[static_cast<size_t>(kStatsDeviation + j)].y;
            const float lo = mean - deviation - spacing.y * direction.y * kf;
            const float hi = mean + deviation + spacing.y * direction.y * kf;
            const float low = std::min(lo, hi);
            const float high = std::max(lo, hi);
            for (int i = 0; i < board.columns; ++i) {
                cv::Point2f& p = grid.points[static_cast<size_t>(GridIndex(board, i, j))];
                if (p.y > 0.f && (p.y < low || p.y > high)) {
                    p.y = -p.y;
                    // A point already rejected by its column in this pass has negative x, so its
                    // rejection by the row is not counted a second time.
                    if (p.x > 0.f) {
                        ++rejections;
                    }
                }
            }
        }
    }
    // Negation does not touch count, so count is rebuilt from validity.
    CountValid(grid);
    return rejections;
}

void MergeIntoList(CornerList& list, CornerGrid& grid) {
    // Reads the first count slots, clamped to 0 to 36, so the grid must be compacted beforehand;
    // valid points past count are not seen.
    const int n = std::clamp(static_cast<int>(grid.count), 0, kGridSlots);
    for (int i = 0; i < n; ++i) {
        cv::Point2f& p = grid.points[static_cast<size_t>(i)];
        if (!IsValidPoint(p)) {
            continue;
        }
        // Each new point is appended before the next one is checked, so of two grid points within
        // 3 pixels of each other only the first is kept.
        const bool known = std::any_of(list.begin(), list.end(), [&](const cv::Point2f& q) {
            return IsValidPoint(q) && Near(p, q, 3.f);
        });
        if (known) {
            p = cv::Point2f(0.f, 0.f);
        } else {
            list.push_back(p);
        }
    }
    // Compacting removes the zeroed known points and leaves only the newly listed ones at the
    // front.
    CompactGrid(grid);
}

}  // namespace zp
