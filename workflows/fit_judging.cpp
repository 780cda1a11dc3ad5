#include "workflows/fit_judging.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "workflows/border_error.h"

namespace zp {
namespace {

// The share of a held-out line's own corner noise the pointer does not meet at the screen's
// border: the fit without the line already averages part of the noise of the others away.
constexpr double kLineNoiseShare = 0.8;

}  // namespace

MappingChoice JudgeNearEqualFits(const MappingChoice* candidates, int32_t count, int32_t standing,
                                 const PointSet& screenPairs, float aspectFactor) {
    MappingChoice chosen = candidates[standing];
    const float reach = kNearEqualFit * chosen.error.Criterion();
    int32_t pick = -1;
    double pickBeyond = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < count; ++i) {
        const MappingChoice& c = candidates[i];
        if (c.error.count == 0 || (i != standing && c.error.Criterion() > reach)) {
            continue;
        }
        const double beyond = OuterLineError(c.lens, c.kind, screenPairs, aspectFactor, kFewestBorderFitPairs);
        if (i == standing && !std::isfinite(beyond)) {
            return chosen;
        }
        // A tie goes to the plane mapping, which assumes neither an aspect nor a pose.
        const bool plane = c.kind == MappingKind::Plane;
        if (beyond < pickBeyond || (beyond == pickBeyond && plane && candidates[pick].kind != MappingKind::Plane)) {
            pick = i;
            pickBeyond = beyond;
        }
    }
    if (pick < 0) {
        return chosen;
    }
    chosen = candidates[pick];
    chosen.border = PredictedBorderError(chosen, screenPairs, aspectFactor);
    return chosen;
}

BorderPrediction PredictBorder(const MappingChoice& choice, const PointSet& screenPairs, float aspectFactor) {
    const int32_t n = std::clamp(screenPairs.count, 0, kMaxBoardPoints);
    const int32_t unknowns = choice.kind == MappingKind::Plane ? 8 : 6;
    if (n <= unknowns) {
        return {};
    }
    const OuterLineErrors beyond =
        MeasureOuterLines(choice.lens, choice.kind, screenPairs, aspectFactor, kFewestBorderFitPairs);
    const double fitted = ScreenDistanceSum(choice.lens, choice.kind, screenPairs, screenPairs, aspectFactor);
    if (!beyond.told || !std::isfinite(fitted)) {
        return {};
    }
    // A held-out line's error holds the line's own corner noise besides the mapping's error
    // there, and the pointer meets only the latter. The corners' noise is told by the fit's
    // residuals, made up for the unknowns the fit spent.
    const double noise = kLineNoiseShare * fitted / n * std::sqrt(static_cast<double>(n) / (n - unknowns));
    auto lessNoise = [noise](double e) { return static_cast<float>(std::sqrt(std::max(e * e - noise * noise, 0.0))); };
    return {lessNoise(beyond.mean), lessNoise(beyond.worstLine)};
}

float PredictedBorderError(const MappingChoice& choice, const PointSet& screenPairs, float aspectFactor) {
    if (choice.border >= 0.0f) {
        return choice.border;
    }
    return PredictBorder(choice, screenPairs, aspectFactor).mean;
}

}  // namespace zp
