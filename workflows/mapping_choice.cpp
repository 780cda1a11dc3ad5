#include "workflows/mapping_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>

#include "workflows/accuracy.h"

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

// The pairs without pair `skip`.
PointSet Without(const PointSet& set, int32_t skip) {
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

// The principal point (2 parameters) was searched on all n pairs: a fit's error on the pairs it
// saw is low by about sqrt((n - p) / (n + p)) against new points. (The display aspect was
// searched too, but every posed candidate shares it.)
float SearchOptimism(int32_t n) {
    constexpr float kSearchedParameters = 2.0f;
    const auto pairs = static_cast<float>(n);
    if (pairs <= kSearchedParameters) {
        return kLargestError;
    }
    return std::sqrt((pairs + kSearchedParameters) / (pairs - kSearchedParameters));
}

}  // namespace

const char* MappingName(MappingKind kind) { return kind == MappingKind::Plane ? "plane" : "posed"; }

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

bool BuildMapping(CameraModel& model, MappingKind kind, const PointSet& screenPairs, float aspectFactor) {
    const float factor = aspectFactor == 0.0f ? 1.0f : aspectFactor;
    if (kind == MappingKind::Plane) {
        return model.BuildPlaneFromPoints(screenPairs, factor);
    }
    return model.BuildFromPoints(WithFactor(screenPairs, factor));
}

HeldOutError HeldOut(const CameraModel& lensModel, MappingKind kind, const PointSet& screenPairs,
                     float aspectFactor) {
    HeldOutError e;
    CameraModel fold = lensModel;
    const int32_t n = std::clamp(screenPairs.count, 0, kMaxBoardPoints);
    double sum = 0.0;
    float largest = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        if (!BuildMapping(fold, kind, Without(screenPairs, k), aspectFactor)) {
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

MappingChoice ChooseLensAndMapping(const AlignmentContext& ctx, const PointSet& screenPairs) {
    const float factor = ctx.aspect.EffectiveFactor();
    const int32_t count = std::min(ctx.lenses.count, static_cast<int32_t>(kLensTableCapacity));
    MappingChoice best;
    best.lens = LensForPairs(ctx.model.Lens(), screenPairs.count);
    float bestError = kLargestError;
    // `optimism`: held-out errors of a candidate whose parameters were partly fitted to all
    // pairs are scaled up by it before they are compared.
    auto consider = [&](int32_t index, const LensModel& lens, MappingKind kind, float optimism) {
        CameraModel trial;
        trial.SetLens(lens);
        const HeldOutError e = HeldOut(trial, kind, screenPairs, factor);
        const float criterion = e.count > 0 ? e.Criterion() * optimism : kLargestError;
        if (criterion < bestError) {
            bestError = criterion;
            best.lensIndex = index;
            best.lens = lens;
            best.kind = kind;
            best.error = e;
        }
    };
    const float searched = SearchOptimism(screenPairs.count);
    bool tried = false;
    for (int32_t i = 0; i < count; ++i) {
        const LensRecord& record = ctx.lenses.entries[static_cast<std::size_t>(i)];
        if (!IsUsableLens(record)) {
            continue;
        }
        tried = true;
        const LensModel own = LensForPairs(ToLensModel(record), screenPairs.count);
        consider(i, own, MappingKind::Posed, 1.0f);
        // The selected lens also with the principal point its search found for the posed
        // rectangle; that search saw every pair, so its held-out error is too low by about the
        // share of the parameters the folds do not fit again.
        if (i == ctx.lenses.selected) {
            const LensModel moved = LensForPairs(ctx.model.Lens(), screenPairs.count);
            if (moved.cx != own.cx || moved.cy != own.cy) {
                consider(i, moved, MappingKind::Posed, searched);
            }
        }
        consider(i, own, MappingKind::Plane, 1.0f);
    }
    if (!tried) {
        const LensModel inUse = LensForPairs(ctx.model.Lens(), screenPairs.count);
        consider(-1, inUse, MappingKind::Posed, 1.0f);
        consider(-1, inUse, MappingKind::Plane, 1.0f);
    }
    return best;
}

}  // namespace zp
