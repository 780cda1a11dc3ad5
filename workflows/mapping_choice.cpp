#include "workflows/mapping_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>

#include "workflows/accuracy.h"
#include "workflows/border_error.h"
#include "workflows/fit_judging.h"

namespace zp {
namespace {

constexpr float kLargestError = std::numeric_limits<float>::max();
constexpr int32_t kMostReducedLensPairs = 9;

PointSet WithFactor(const PointSet& screenPairs, float factor) {
    PointSet set = screenPairs;
    for (int32_t k = 0; k < set.count; ++k) {
        cv::Point3f& p = set.plane[static_cast<std::size_t>(k)];
        p.x = p.x * factor;
    }
    return set;
}

// Mean screen distance of the `test` pairs under the posed rectangle fitted to `train`;
// the largest float when it cannot be fitted.
float PosedError(const LensModel& lens, const PointSet& train, const PointSet& test, float factor,
                 const PoseVector* start = nullptr) {
    const double sum = ScreenDistanceSum(lens, MappingKind::Posed, train, test, factor, start);
    return test.count > 0 && std::isfinite(sum) ? static_cast<float>(sum / test.count) : kLargestError;
}

// The last stage of the principal-point search on `train` alone: record point +-10 pixels in
// steps of 2, the point whose posed rectangle fits `train` best.
LensModel SearchedOn(const LensModel& record, const PointSet& train, float factor) {
    LensModel best = record;
    float bestError = kLargestError;
    // Every trial moves the principal point a few pixels: its fit starts at the record's.
    CameraModel anchor;
    anchor.SetLens(record);
    PoseVector start{};
    if (BuildMapping(anchor, MappingKind::Posed, train, factor)) {
        start = anchor.Pose();
    }
    for (int32_t ix = -5; ix <= 5; ++ix) {
        for (int32_t iy = -5; iy <= 5; ++iy) {
            LensModel lens = record;
            lens.cx = record.cx + 2.0f * static_cast<float>(ix);
            lens.cy = record.cy + 2.0f * static_cast<float>(iy);
            const float e = PosedError(lens, train, train, factor, &start);
            if (e < bestError) {
                bestError = e;
                best = lens;
            }
        }
    }
    return best;
}

// Whether searching the principal point helps on pairs the search did not see: the pairs are
// split in two halves (alternate pairs); each half's search is judged on the other half against
// the record's principal point. The search saw every pair when it ran, so its own held-out
// error cannot tell.
bool SearchedPrincipalPointHolds(const LensModel& record, const PointSet& pairs, float factor) {
    constexpr int32_t kFewestHalf = 6;
    PointSet half[2]{};
    for (int32_t k = 0; k < pairs.count; ++k) {
        PointSet& h = half[k % 2];
        const auto to = static_cast<std::size_t>(h.count++);
        h.camera[to] = pairs.camera[static_cast<std::size_t>(k)];
        h.plane[to] = pairs.plane[static_cast<std::size_t>(k)];
    }
    if (half[0].count < kFewestHalf || half[1].count < kFewestHalf) {
        return false;
    }
    double searched = 0.0;
    double kept = 0.0;
    for (int side = 0; side < 2; ++side) {
        const PointSet& train = half[side];
        const PointSet& test = half[1 - side];
        searched += PosedError(SearchedOn(record, train, factor), train, test, factor);
        kept += PosedError(record, train, test, factor);
    }
    return searched < kept;
}

}  // namespace

const char* MappingName(MappingKind kind) { return kind == MappingKind::Plane ? "plane" : "posed"; }

PointSet WithoutPair(const PointSet& set, int32_t skip) {
    PointSet out{};
    for (int32_t k = 0; k < set.count; ++k) {
        if (k == skip) {
            continue;
        }
        const auto to = static_cast<std::size_t>(out.count++);
        out.camera[to] = set.camera[static_cast<std::size_t>(k)];
        out.plane[to] = set.plane[static_cast<std::size_t>(k)];
    }
    return out;
}

AlignmentPairs CollectPairs(const AlignmentPattern& pattern, const CornerGrid& grid) {
    AlignmentPairs pairs;
    pairs.screen = BuildPointSet(pattern, grid, 1.0f);
    // BuildPointSet takes the valid points row by row; the same walk gives their indices.
    int32_t k = 0;
    const int32_t columns = pattern.Columns();
    for (int32_t n = 0; n < pattern.Rows(); ++n) {
        for (int32_t m = 0; m < columns; ++m) {
            const int32_t index = m + n * columns;
            if (index < kMaxBoardPoints && IsValidPoint(grid.points[static_cast<std::size_t>(index)]) &&
                k < kMaxBoardPoints) {
                pairs.gridIndex[static_cast<std::size_t>(k++)] = index;
            }
        }
    }
    return pairs;
}

float HeldOutError::Criterion() const { return count > 0 ? mean : kLargestError; }

bool BuildMapping(CameraModel& model, MappingKind kind, const PointSet& screenPairs, float aspectFactor,
                  const PoseVector* start) {
    const float factor = aspectFactor == 0.0f ? 1.0f : aspectFactor;
    if (kind == MappingKind::Plane) {
        return model.BuildPlaneFromPoints(screenPairs, factor);
    }
    return model.BuildFromPoints(WithFactor(screenPairs, factor), start);
}

double ScreenDistanceSum(const LensModel& lens, MappingKind kind, const PointSet& train, const PointSet& test,
                         float aspectFactor, const PoseVector* start) {
    constexpr double kFailed = std::numeric_limits<double>::infinity();
    CameraModel model;
    model.SetLens(lens);
    if (!BuildMapping(model, kind, train, aspectFactor, start)) {
        return kFailed;
    }
    double sum = 0.0;
    for (int32_t k = 0; k < test.count; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const cv::Point2f m = CameraToScreen(model, aspectFactor, test.camera[slot]);
        const double d = std::hypot(m.x - test.plane[slot].x, m.y - test.plane[slot].y);
        if (!std::isfinite(d)) {
            return kFailed;
        }
        sum += d;
    }
    return sum;
}

HeldOutError HeldOut(const CameraModel& lensModel, MappingKind kind, const PointSet& screenPairs,
                     float aspectFactor) {
    HeldOutError e;
    CameraModel fold = lensModel;
    const int32_t n = std::clamp(screenPairs.count, 0, kMaxBoardPoints);
    // A fold lacks one pair of all: its pose is close to the pose fitted to all of them.
    PoseVector start{};
    if (kind == MappingKind::Posed && BuildMapping(fold, kind, screenPairs, aspectFactor)) {
        start = fold.Pose();
    }
    double sum = 0.0;
    float largest = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        if (!BuildMapping(fold, kind, WithoutPair(screenPairs, k), aspectFactor, &start)) {
            return HeldOutError{};
        }
        const auto slot = static_cast<std::size_t>(k);
        const cv::Point2f m = CameraToScreen(fold, aspectFactor, screenPairs.camera[slot]);
        const float dx = m.x - screenPairs.plane[slot].x;
        const float dy = m.y - screenPairs.plane[slot].y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // A fold that maps to nowhere (a ray parallel to the plane) cannot win.
        if (!std::isfinite(d)) {
            return HeldOutError{};
        }
        e.mapped[slot] = m;
        sum += d;
        largest = std::max(largest, d);
    }
    if (n == 0) {
        return e;
    }
    e.count = n;
    e.mean = static_cast<float>(sum / n);
    e.max = largest;
    return e;
}

LensModel LensForPairs(LensModel lens, int32_t pairs) {
    if (pairs <= kMostReducedLensPairs) {
        lens.p2 = 0.0f;
    }
    return lens;
}

void SettleDisplayAspect(AlignmentContext& ctx, const PointSet& screenPairs) {
    // Within this share of a common aspect the found one is taken for noise around it.
    constexpr float kSnapReach = 0.01f;
    // The found aspect was fitted to every corner, so corners left out flatter it; it is kept
    // only when clearly better. A picture truly stretched by half a percent misses the board's
    // outer corners by pixels under the common aspect, far more than this.
    constexpr float kFoundMustWinBy = 0.8f;
    if (ctx.aspectRecord.autoDetect == 0 || ctx.aspect.displayWidth <= 0.0f || ctx.aspect.displayHeight <= 0.0f ||
        ctx.aspect.desktopWidth <= 0 || ctx.aspect.desktopHeight <= 0) {
        return;
    }
    const bool portrait = ctx.aspect.desktopWidth < ctx.aspect.desktopHeight;
    const float found = ctx.aspect.displayWidth / ctx.aspect.displayHeight;
    std::array<AspectCandidate, kAspectCandidates.size() + 1> common{};
    for (std::size_t i = 0; i < kAspectCandidates.size(); ++i) {
        const AspectCandidate& c = kAspectCandidates[i];
        common[i] = portrait ? AspectCandidate{c.height, c.width} : c;
    }
    common.back() = {static_cast<float>(ctx.aspect.desktopWidth), static_cast<float>(ctx.aspect.desktopHeight)};
    // The search's own candidates come first and win a tie with the desktop's size.
    const AspectCandidate* nearest = nullptr;
    float nearestOff = kSnapReach;
    for (const AspectCandidate& c : common) {
        const float off = std::fabs(c.width / c.height - found) / found;
        if (off < nearestOff || (nearest == nullptr && off == nearestOff)) {
            nearestOff = off;
            nearest = &c;
        }
    }
    if (nearest == nullptr || nearestOff == 0.0f) {
        return;
    }
    // Too few pairs to hold an outer line out of the fit (the nine dots of a manual alignment):
    // the found aspect swings by more than a percent with the dots' noise, and corners left out
    // one at a time cannot tell a stretch from it, so the common aspect stands.
    if (OuterLinesHoldOut(screenPairs, kFewestBorderFitPairs)) {
        const float foundFactor = ctx.aspect.EffectiveFactor();
        const float commonFactor =
            (nearest->width / nearest->height) /
            (static_cast<float>(ctx.aspect.desktopWidth) / static_cast<float>(ctx.aspect.desktopHeight));
        const float foundError = HeldOut(ctx.model, MappingKind::Posed, screenPairs, foundFactor).Criterion();
        const float commonError = HeldOut(ctx.model, MappingKind::Posed, screenPairs, commonFactor).Criterion();
        if (commonError == kLargestError || foundError < kFoundMustWinBy * commonError) {
            return;
        }
    }
    ApplyDisplayAspect(ctx, nearest->width, nearest->height);
    ctx.files.WriteDisplayAspect(ctx.aspectRecord);
}

MappingChoice ChooseLensAndMapping(const AlignmentContext& ctx, const PointSet& screenPairs) {
    const float factor = ctx.aspect.EffectiveFactor();
    const int32_t count = std::min(ctx.lenses.count, static_cast<int32_t>(kLensTableCapacity));
    // Every candidate tried, in table order; the best of each mapping on its own is weighed at
    // the end, then the near-equal ones by what they predict beyond the corners.
    std::array<MappingChoice, 2 * (kLensTableCapacity + 1)> tried{};
    std::size_t triedCount = 0;
    std::array<int32_t, 2> best{-1, -1};
    std::array<float, 2> bestError{kLargestError, kLargestError};
    auto consider = [&](int32_t index, const LensModel& lens, MappingKind kind) {
        CameraModel trial;
        trial.SetLens(lens);
        const HeldOutError e = HeldOut(trial, kind, screenPairs, factor);
        if (triedCount == tried.size()) {
            return;
        }
        const auto at = static_cast<int32_t>(triedCount);
        tried[triedCount++] = MappingChoice{index, lens, kind, e};
        const float criterion = e.Criterion();
        const std::size_t slot = kind == MappingKind::Plane ? 1 : 0;
        if (criterion < bestError[slot]) {
            bestError[slot] = criterion;
            best[slot] = at;
        }
    };
    bool anyLens = false;
    for (int32_t i = 0; i < count; ++i) {
        const LensRecord& record = ctx.lenses.entries[static_cast<std::size_t>(i)];
        if (!IsUsableLens(record)) {
            continue;
        }
        anyLens = true;
        const LensModel own = LensForPairs(ToLensModel(record), screenPairs.count);
        consider(i, own, MappingKind::Posed);
        consider(i, own, MappingKind::Plane);
        // The selected lens also with the principal point its search found for the posed
        // rectangle, when searching it holds up on pairs the search did not see.
        if (i == ctx.lenses.selected) {
            const LensModel moved = LensForPairs(ctx.model.Lens(), screenPairs.count);
            if ((moved.cx != own.cx || moved.cy != own.cy) && SearchedPrincipalPointHolds(own, screenPairs, factor)) {
                consider(i, moved, MappingKind::Posed);
                consider(i, moved, MappingKind::Plane);
            }
        }
    }
    if (!anyLens) {
        const LensModel inUse = LensForPairs(ctx.model.Lens(), screenPairs.count);
        consider(-1, inUse, MappingKind::Posed);
        consider(-1, inUse, MappingKind::Plane);
    }
    // Held-out points only test the mapping where the board was seen. The posed rectangle,
    // with fewer free parameters, carries into parts of the screen the corners did not reach
    // (a person stood there, the camera's view cut the board) far better than a free plane, so
    // the plane is taken only when it fits clearly better, as on a keystoned projector.
    int32_t standing = -1;
    if (best[1] >= 0 && bestError[1] < kPlaneMargin * bestError[0]) {
        standing = best[1];
    } else if (best[0] >= 0 && bestError[0] < kLargestError) {
        standing = best[0];
    } else {
        standing = best[1];
    }
    if (standing < 0) {
        MappingChoice none;
        none.lens = LensForPairs(ctx.model.Lens(), screenPairs.count);
        return none;
    }
    return JudgeNearEqualFits(tried.data(), static_cast<int32_t>(triedCount), standing, screenPairs, factor);
}

}  // namespace zp
