// Choosing among fits that hold equally well at the corners. Seen square on, a board does not
// tell a longer lens from a farther camera, nor a stretched picture from another pose: several
// (lens, aspect, mapping) candidates then fit the corners within their noise, and the one the
// search meets first may bend the screen's edges, where no corner was measured. Such candidates
// are judged by what they predict beyond the corners instead.
#pragma once

#include <cstdint>

#include "vision/geometry_types.h"
#include "workflows/mapping_choice.h"

namespace zp {

// Held-out means within this share of the standing choice's are within the corners' noise of it.
inline constexpr float kNearEqualFit = 1.25f;

// Fewest pairs a fit beyond an outer line is made from.
inline constexpr int32_t kFewestBorderFitPairs = 8;

// From `candidates[0 .. count)`, the one that maps the board's outer lines best, each line held
// out of the fit, among those whose held-out mean is within kNearEqualFit of the standing choice's
// (`standing`, the choice by held-out error); a tie goes to the plane mapping, as it assumes
// neither an aspect nor a pose. The answer carries its predicted border error. When the standing
// choice's outer lines cannot be held out (too few pairs), it is kept.
MappingChoice JudgeNearEqualFits(const MappingChoice* candidates, int32_t count, int32_t standing,
                                 const PointSet& screenPairs, float aspectFactor);

// The screen error `choice` is predicted to make at the screen's border, from its outer lines
// each held out of the fit, less the part that is the corners' own noise: the mean over the
// border, and the mean along its worst edge (one bent edge is diluted in the mean). Negative
// when it cannot be told (too few pairs to hold a line out).
struct BorderPrediction {
    float mean = -1.0f;
    float worstEdge = -1.0f;
};
BorderPrediction PredictBorder(const MappingChoice& choice, const PointSet& screenPairs, float aspectFactor);

// The mean screen error `choice` is predicted to make at the screen's border: its own when the
// judging told it, else from its outer lines' error when they can be held out, less the part of
// it that is the corners' own noise; negative when it cannot be told.
float PredictedBorderError(const MappingChoice& choice, const PointSet& screenPairs, float aspectFactor);

}  // namespace zp
