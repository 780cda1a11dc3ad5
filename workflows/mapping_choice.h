// Which lens and which mapping hold for the screen, judged by the error at points left out of
// the fit: a model that bends itself to the corners it was fitted to never wins by that.
//
// Two mappings share the lens table: the posed rectangle (a camera pose in front of a
// rectangle of the display's aspect) and the plane mapping (a full homography from
// undistorted camera pixels to the screen), which also holds for the trapezoid a tilted
// projector throws.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "board/alignment_pattern.h"
#include "vision/camera_model.h"
#include "vision/geometry_types.h"
#include "workflows/alignment_state.h"

namespace zp {

enum class MappingKind : int32_t { Posed = 0, Plane = 1 };

// "posed" or "plane", as the tools print it.
const char* MappingName(MappingKind kind);

// The valid corners of a grid in the order BuildPointSet takes them, plane points in screen
// pixels (factor 1), with the grid index each pair came from.
struct AlignmentPairs {
    PointSet screen{};
    std::array<int32_t, kMaxBoardPoints> gridIndex{};
};
AlignmentPairs CollectPairs(const AlignmentPattern& pattern, const CornerGrid& grid);

// Screen-pixel errors of a mapping at each pair, each mapped by the mapping fitted to all the
// other pairs (leave one out).
struct HeldOutError {
    std::array<cv::Point2f, kMaxBoardPoints> mapped{};  // pair k by the fit without pair k
    int32_t count = 0;  // pairs evaluated; 0 when a fit failed
    float mean = 0.0f;  // mean distance, screen pixels
    float max = 0.0f;   // largest distance

    // What the choice compares: the mean distance, the largest float when nothing was evaluated.
    float Criterion() const;
};

// The pairs without pair `skip`.
PointSet WithoutPair(const PointSet& set, int32_t skip);

// Builds `kind` with the lens in use from the pairs; plane x is screen x times aspectFactor,
// as the model's callers expect. A posed rectangle's fit starts at `start` when given.
bool BuildMapping(CameraModel& model, MappingKind kind, const PointSet& screenPairs, float aspectFactor,
                  const PoseVector* start = nullptr);

// Sum of the screen distances at the `test` pairs of `kind` built with `lens` on `train` (a posed
// fit starting at `start` when given); infinite when it cannot be built or maps a pair nowhere.
double ScreenDistanceSum(const LensModel& lens, MappingKind kind, const PointSet& train, const PointSet& test,
                         float aspectFactor, const PoseVector* start = nullptr);

// Leave-one-out error of `kind` with the lens of `lensModel` (which is not changed).
HeldOutError HeldOut(const CameraModel& lensModel, MappingKind kind, const PointSet& screenPairs, float aspectFactor);

struct MappingChoice {
    int32_t lensIndex = -1;  // entry of the lens table; -1: the lens in use (no usable entry)
    LensModel lens{};        // the lens as the mapping uses it (principal point, distortion)
    MappingKind kind = MappingKind::Posed;
    HeldOutError error{};
    // Mean screen error predicted beyond the corners, at the screen's border (outer lines of the
    // board held out); negative when it could not be told.
    float border = -1.0f;
};

// Every usable lens of the table with both mappings at its record's principal point, and the
// selected lens also at the principal point the posed rectangle's search found, when a search
// on half the pairs beats the record's point on the other half (12 pairs or more); all at the
// display aspect the search found. Within each mapping the smallest held-out error wins, a later
// candidate only when strictly smaller (table order; the record's principal point first); the
// plane then wins only when its error is below kPlaneMargin times the posed rectangle's.
// With 9 or fewer pairs the lenses are used without p2, as a stored alignment of that size is
// rebuilt.
inline constexpr float kPlaneMargin = 0.8f;
MappingChoice ChooseLensAndMapping(const AlignmentContext& ctx, const PointSet& screenPairs);

// The display aspect the search found, or a common one within one percent of it (the
// candidates of the search, or the desktop's own) when that holds as well on corners left out of
// the fit: the search follows the corners' noise by a few tenths of a percent, which puts the
// pointer pixels off at the screen's edges, far from the board's corners. With too few pairs to
// hold an outer line out of the fit (nine dots), leaving corners out cannot tell the two, and the
// common aspect is taken outright. Applied to the context;
// nothing changes when the aspect was given rather than searched.
void SettleDisplayAspect(AlignmentContext& ctx, const PointSet& screenPairs);

// The lens a point set of `pairs` pairs is built with: p2 left out for 9 or fewer.
LensModel LensForPairs(LensModel lens, int32_t pairs);

}  // namespace zp
