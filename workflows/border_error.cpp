/*
 * Measures how well a fitted mapping predicts the board's outer lines when each line is left out
 * of the fit. OuterLines finds the pairs whose screen points lie within one unit of the bounding
 * box's top, bottom, left or right edge. SplitOff then separates each line's pairs from the rest.
 * MeasureOuterLines adds up the screen distances at each line's pairs, using ScreenDistanceSum
 * with the rest of the pairs. One line that cannot be held out, or one sum that is not finite,
 * voids the whole result.
 */
#include "workflows/border_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zp {

std::array<std::vector<int32_t>, 4> OuterLines(const PointSet& pairs, int32_t n) {
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float top = left;
    float bottom = right;
    for (int32_t k = 0; k < n; ++k) {
        const cv::Point3f& s = pairs.plane[static_cast<std::size_t>(k)];
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    std::array<std::vector<int32_t>, 4> lines;
    for (int32_t k = 0; k < n; ++k) {
        const cv::Point3f& s = pairs.plane[static_cast<std::size_t>(k)];
        const std::array<bool, 4> on{s.y - top < 1.0f, bottom - s.y < 1.0f, s.x - left < 1.0f, right - s.x < 1.0f};
        for (std::size_t l = 0; l < lines.size(); ++l) {
            if (on[l]) {
                lines[l].push_back(k);
            }
        }
    }
    return lines;
}

bool OuterLinesHoldOut(const PointSet& pairs, int32_t fewestRest) {
    const int32_t n = std::clamp(pairs.count, 0, kMaxBoardPoints);
    for (const std::vector<int32_t>& line : OuterLines(pairs, n)) {
        // For example, a 3 x 3 board (n = 9) leaves 6 pairs off each line, which is fewer than 8.
        // An empty set gives empty lines, which fail the size check.
        if (line.size() < 2 || n - static_cast<int32_t>(line.size()) < fewestRest) {
            return false;
        }
    }
    return true;
}

void SplitOff(const PointSet& pairs, int32_t n, const std::vector<int32_t>& line, PointSet& rest, PointSet& off) {
    // Both sets are reset first, because each pair is appended at `count++`. The pairs keep their
    // order within each set.
    rest = PointSet{};
    off = PointSet{};
    for (int32_t k = 0; k < n; ++k) {
        const auto from = static_cast<std::size_t>(k);
        PointSet& to = std::find(line.begin(), line.end(), k) != line.end() ? off : rest;
        const auto slot = static_cast<std::size_t>(to.count++);
        to.camera[slot] = pairs.camera[from];
        to.plane[slot] = pairs.plane[from];
    }
}

OuterLineErrors MeasureOuterLines(const LensModel& lens, MappingKind kind, const PointSet& pairs, float aspectFactor,
                                  int32_t fewestRest) {
    const int32_t n = std::clamp(pairs.count, 0, kMaxBoardPoints);
    OuterLineErrors e;
    double sum = 0.0;
    int32_t points = 0;
    for (const std::vector<int32_t>& line : OuterLines(pairs, n)) {
        if (line.size() < 2 || n - static_cast<int32_t>(line.size()) < fewestRest) {
            // A single line that cannot be held out voids all four, with `told` left false.
            return OuterLineErrors{};
        }
        PointSet rest;
        PointSet off;
        SplitOff(pairs, n, line, rest, off);
        const double lineSum = ScreenDistanceSum(lens, kind, rest, off, aspectFactor);
        if (!std::isfinite(lineSum)) {
            return OuterLineErrors{};
        }
        sum += lineSum;
        points += off.count;
        // `worstLine` is a per-line mean. Corners are counted in two lines, so a 5 x 4 board gives
        // 5 + 5 + 4 + 4 = 18 points.
        e.worstLine = std::max(e.worstLine, lineSum / off.count);
    }
    e.told = points > 0;
    e.mean = e.told ? sum / points : 0.0;
    return e;
}

double OuterLineError(const LensModel& lens, MappingKind kind, const PointSet& pairs, float aspectFactor,
                      int32_t fewestRest) {
    const OuterLineErrors e = MeasureOuterLines(lens, kind, pairs, aspectFactor, fewestRest);
    // An infinite result loses every comparison against a finite error.
    return e.told ? e.mean : std::numeric_limits<double>::infinity();
}

}  // namespace zp
