// A lens the table does not hold exactly, refined from the alignment's own corners: focal
// lengths, principal point and the first two radial terms, started from the chosen table lens and
// held near it, so that one view of the board is enough.
#pragma once

#include <cstdint>

#include "vision/camera_model.h"
#include "vision/geometry_types.h"
#include "workflows/mapping_choice.h"

namespace zp {

// Fewest pairs a refinement is tried with: the nine manual dots say too little about the lens.
inline constexpr int32_t kFewestRefinementPairs = 17;

// The refined lens as its lens-table line reads back: every value at the six significant digits
// the file keeps, so a restart maps exactly as the alignment did.
LensModel AsStoredLens(const LensModel& lens);

struct RefinedChoice {
    bool better = false;  // the refined lens holds clearly better than the table's choice
    LensModel lens{};     // refined on all pairs, as stored
    MappingKind kind = MappingKind::Posed;
    HeldOutError error{};  // each pair mapped by a lens and mapping refined without it
};

// Fits fx, fy, cx, cy, k1 and k2 of the lens of `tableChoice` (p1 and p2 stay) to the pairs
// together with a free homography from the screen to the ideal camera, by least squares on the
// camera-pixel error with a prior that keeps each value near the table's. Then judges it twice.
// Beyond the corners: each outer line of the board (top and bottom rows, left and right
// columns) mapped by the lens refined and the mapping fitted without that line, against the
// table choice's mapping fitted without it; this is where a lens that only bent itself to the
// corners' noise goes wrong, and where the screen's edges lie. And at the corners, as the table
// lenses are judged: each pair mapped by the lens refined and the mapping fitted without that
// pair; the plane mapping again only when clearly better than the posed rectangle. `better`
// only when the refined lens's mean beyond the corners is clearly below the table choice's and
// its held-out mean no larger. Only a whole board (`boardCorners` pairs) is refined from:
// distortion fitted to part of the picture says nothing about where no corner was, and corners
// left out of the fit cannot tell.
RefinedChoice RefineChosenLens(const MappingChoice& tableChoice, const PointSet& screenPairs, float aspectFactor,
                               int32_t boardCorners);

}  // namespace zp
