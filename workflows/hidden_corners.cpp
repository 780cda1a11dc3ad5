/*
 * Finds board corners that something in front of the screen hides and fills them in from later
 * pictures. PredictHiddenCorners pairs each found corner's lattice cell with its camera pixel and
 * fits a homography with RANSAC. It then predicts the camera pixel of each lost corner and keeps
 * the ones lying well inside the view. It also sets a reach from the median cell size.
 * TakeWholeBoard and FillHiddenCorners both read that HiddenCorners and match found points to
 * board places by nearest distance within reach, writing into the index-addressed collected grid.
 */
#include "workflows/hidden_corners.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>

namespace zp {

namespace {

constexpr int32_t kMinFoundForPrediction = 8;
// A found point further from its prediction than this share of a cell is another corner's.
constexpr float kReachOfCell = 0.3f;
// Pixels a stray corner may lie off the lattice and still take part in the homography.
constexpr double kLatticeTolerance = 3.0;

// The median distance between found corners that are neighbours on the board.
float MedianCellSize(const CornerGrid& grid, const BoardSize& board) {
    // Each valid corner gives its distance to a valid right neighbour and a valid lower neighbour.
    // nth_element picks the upper median: for sizes {10, 11, 12, 40} the index is 4 / 2 = 2,
    // giving 12, so one far-off stray cannot swell the cell.
    std::vector<float> sizes;
    for (int32_t row = 0; row < board.rows; ++row) {
        for (int32_t column = 0; column < board.columns; ++column) {
            const cv::Point2f p = GridPoint(grid, board, column, row);
            if (!IsValidPoint(p)) continue;
            if (column + 1 < board.columns) {
                const cv::Point2f right = GridPoint(grid, board, column + 1, row);
                if (IsValidPoint(right)) sizes.push_back(static_cast<float>(cv::norm(right - p)));
            }
            if (row + 1 < board.rows) {
                const cv::Point2f below = GridPoint(grid, board, column, row + 1);
                if (IsValidPoint(below)) sizes.push_back(static_cast<float>(cv::norm(below - p)));
            }
        }
    }
    // No two neighbouring corners found gives 0, and PredictHiddenCorners then predicts nothing.
    if (sizes.empty()) return 0.0f;
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    return sizes[sizes.size() / 2];
}

}  // namespace

HiddenCorners PredictHiddenCorners(const CornerGrid& collected, const BoardSize& board, const cv::Rect& view) {
    HiddenCorners hidden;
    // The cap keeps every index inside collected.points, even for a board with more cells than the
    // grid holds.
    const int32_t total = std::min(board.columns * board.rows, kMaxBoardPoints);
    std::vector<cv::Point2f> lattice;
    std::vector<cv::Point2f> camera;
    for (int32_t i = 0; i < total; ++i) {
        const cv::Point2f p = collected.points[static_cast<std::size_t>(i)];
        if (!IsValidPoint(p)) continue;
        const GridCellPosition cell = GridCell(board, i);
        lattice.emplace_back(static_cast<float>(cell.column), static_cast<float>(cell.row));
        camera.push_back(p);
    }
    // A board with every corner found has nothing lost, so there is nothing to predict.
    if (static_cast<int32_t>(camera.size()) < kMinFoundForPrediction || static_cast<int32_t>(camera.size()) == total) {
        return hidden;
    }
    const float cell = MedianCellSize(collected, board);
    if (cell <= 0.0f) return hidden;
    const cv::Mat h = cv::findHomography(lattice, camera, cv::RANSAC, kLatticeTolerance);
    // An empty matrix means no homography fitted the pairs; reach stays 0, so the other two
    // functions take nothing.
    if (h.empty()) return hidden;

    std::vector<cv::Point2f> lostLattice;
    std::vector<int32_t> lostIndex;
    // Lost indexes are gathered in ascending order, so lostIndex[k] belongs to predicted[k] after
    // the transform.
    for (int32_t i = 0; i < total; ++i) {
        if (IsValidPoint(collected.points[static_cast<std::size_t>(i)])) continue;
        const GridCellPosition c = GridCell(board, i);
        lostLattice.emplace_back(static_cast<float>(c.column), static_cast<float>(c.row));
        lostIndex.push_back(i);
    }
    std::vector<cv::Point2f> predicted;
    cv::perspectiveTransform(lostLattice, predicted, h);
    // For a 40-pixel cell and a view of (0, 0, 640, 480), inside is (20, 20, 600, 440). A
    // prediction at (15, 100) is dropped because its cells reach past the view.
    const float inset = 0.5f * cell;
    const cv::Rect2f inside(static_cast<float>(view.x) + inset, static_cast<float>(view.y) + inset,
                            static_cast<float>(view.width) - 2.0f * inset, static_cast<float>(view.height) - 2.0f * inset);
    for (std::size_t k = 0; k < predicted.size(); ++k) {
        // A view smaller than one cell leaves inside with no positive size, and then no corner is
        // kept.
        if (inside.width > 0.0f && inside.height > 0.0f && inside.contains(predicted[k])) {
            hidden.corners.push_back({lostIndex[k], predicted[k]});
        }
    }
    // With a 40-pixel cell the reach is 12 pixels.
    hidden.reach = kReachOfCell * cell;
    return hidden;
}

bool TakeWholeBoard(const CornerGrid& found, const HiddenCorners& hidden, const BoardSize& board, CornerGrid& collected) {
    const int32_t total = std::min(board.columns * board.rows, kMaxBoardPoints);
    // Only a found grid holding every corner is taken. A zero reach, as left by a failed
    // prediction, refuses it.
    if (found.count != total || hidden.reach <= 0.0f) return false;
    std::vector<cv::Point2f> places(static_cast<std::size_t>(total));
    for (int32_t i = 0; i < total; ++i) places[static_cast<std::size_t>(i)] = collected.points[static_cast<std::size_t>(i)];
    // Places start as collected's points, and hidden corners take their predictions. A lost corner
    // that was not predicted stays invalid and fails the board below.
    for (const HiddenCorner& corner : hidden.corners) places[static_cast<std::size_t>(corner.index)] = corner.predicted;
    CornerGrid whole{};
    std::vector<bool> taken(static_cast<std::size_t>(total), false);
    for (int32_t i = 0; i < total; ++i) {
        const cv::Point2f place = places[static_cast<std::size_t>(i)];
        if (!IsValidPoint(place)) return false;
        // Matching is greedy in board order: each place takes the nearest untaken found point. On
        // equal distances the later found index wins, because of <=.
        float best = hidden.reach;
        int32_t bestIndex = -1;
        for (int32_t k = 0; k < total; ++k) {
            const cv::Point2f p = found.points[static_cast<std::size_t>(k)];
            if (taken[static_cast<std::size_t>(k)] || !IsValidPoint(p)) continue;
            const float d = static_cast<float>(cv::norm(p - place));
            if (d <= best) {
                best = d;
                bestIndex = k;
            }
        }
        // collected is written only after every place is matched, so a failure here leaves it as
        // it was.
        if (bestIndex < 0) return false;
        taken[static_cast<std::size_t>(bestIndex)] = true;
        whole.points[static_cast<std::size_t>(i)] = found.points[static_cast<std::size_t>(bestIndex)];
    }
    whole.count = total;
    collected = whole;
    return true;
}

int32_t FillHiddenCorners(const CornerGrid& found, const HiddenCorners& hidden, CornerGrid& collected) {
    // A negative count scans nothing, and a count above the grid is cut to its size.
    const int32_t count = std::clamp(static_cast<int32_t>(found.count), 0, kMaxBoardPoints);
    int32_t stillLost = 0;
    for (const HiddenCorner& corner : hidden.corners) {
        cv::Point2f& slot = collected.points[static_cast<std::size_t>(corner.index)];
        // Slots already filled are skipped, so a second call neither overwrites them nor counts
        // them twice.
        if (IsValidPoint(slot)) continue;
        float best = hidden.reach;
        int32_t bestIndex = -1;
        // Found points are not marked as taken, so two hidden corners may take the same found
        // point.
        for (int32_t i = 0; i < count; ++i) {
            const cv::Point2f p = found.points[static_cast<std::size_t>(i)];
            if (!IsValidPoint(p)) continue;
            const float d = static_cast<float>(cv::norm(p - corner.predicted));
            if (d <= best) {
                best = d;
                bestIndex = i;
            }
        }
        if (bestIndex < 0) {
            ++stillLost;
            continue;
        }
        slot = found.points[static_cast<std::size_t>(bestIndex)];
        ++collected.count;
    }
    return stillLost;
}

}  // namespace zp
