// What a mapping does beyond the corners it was fitted to, where the screen's edges lie: each
// outer line of the board (top and bottom rows, left and right columns) mapped by the mapping
// fitted without that line. Leaving out one corner at a time cannot tell it, as the corners
// around it still hold the fit in place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vision/camera_model.h"
#include "vision/geometry_types.h"
#include "workflows/mapping_choice.h"

namespace zp {

// The board's four outer lines among the first `n` pairs, by the pairs' screen points (the board
// stands square on the screen): indices of the pairs on the top row, bottom row, left column and
// right column.
std::array<std::vector<int32_t>, 4> OuterLines(const PointSet& pairs, int32_t n);

// Whether every outer line of the first `n` pairs can be held out: at least two pairs on it and
// `fewestRest` left to fit without it. The nine dots of a manual alignment cannot.
bool OuterLinesHoldOut(const PointSet& pairs, int32_t fewestRest);

// The pairs of `line` (`off`) and the others (`rest`).
void SplitOff(const PointSet& pairs, int32_t n, const std::vector<int32_t>& line, PointSet& rest, PointSet& off);

// Screen distances at the outer lines' pairs, each line mapped by `kind` with `lens` fitted to
// the pairs off that line: the mean over all of them and the mean of the worst line; `told` is
// false when a line cannot be held out (fewer than two pairs on it, fewer than `fewestRest` left)
// or a fit fails.
struct OuterLineErrors {
    double mean = 0.0;
    double worstLine = 0.0;
    bool told = false;
};
OuterLineErrors MeasureOuterLines(const LensModel& lens, MappingKind kind, const PointSet& pairs, float aspectFactor,
                                  int32_t fewestRest);

// Mean screen distance at the outer lines' pairs, each line mapped by `kind` with `lens` fitted to
// the pairs off that line; infinite when a line cannot be held out (fewer than two pairs on it,
// fewer than `fewestRest` left) or a fit fails.
double OuterLineError(const LensModel& lens, MappingKind kind, const PointSet& pairs, float aspectFactor,
                      int32_t fewestRest);

}  // namespace zp
