// Turning a grid of camera points with known screen positions into the camera model: lens
// choice, principal-point and display-aspect search, pose, grade.
#pragma once

#include <cstdint>

#include "workflows/alignment_state.h"

namespace zp {

inline constexpr int32_t kStepFinished = 5;
inline constexpr int32_t kStepFailed = 0;

// 5 when a model of grade Coarse or Good was built from workGrid, else 0 with the reason in
// lastMessageId (10020, 10021 or 10022). After the searches of the posed rectangle, the lens
// and the mapping (posed rectangle or plane) are chosen by the error at corners left out of
// the fit, and that error grades the alignment.
int32_t ComputeAlignment(AlignmentContext& ctx);

// The posed rectangle alone, graded by its own fit: the computation without the held-out
// choice, kept to compare the two (benchmarks, tests).
int32_t ComputePosedAlignment(AlignmentContext& ctx);

// Builds the pose from workGrid's valid points with the lens in use and evaluates it: 5 when a
// model was built and graded (even Bad), 0 otherwise.
int32_t BuildAndEvaluate(AlignmentContext& ctx);

// For the life of a search: its trial fits start at the pose fitted with the values the search
// starts from (each trial moves the lens or the aspect only a little from them). The earlier
// start comes back when the search ends.
class SearchStart {
public:
    explicit SearchStart(AlignmentContext& ctx);
    ~SearchStart();
    SearchStart(const SearchStart&) = delete;
    SearchStart& operator=(const SearchStart&) = delete;

private:
    AlignmentState& state_;
    PoseVector previous_;
};

// With several lens records, the one whose model fits best; then selects it.
void ChooseLens(AlignmentContext& ctx);

void SearchPass(AlignmentContext& ctx, int32_t weighting);

// Tries principal points within +-10a pixels of the selected lens record's, in steps of 2a.
void SearchPrincipalPoint(AlignmentContext& ctx, int32_t a);

// Makes lens record `index` the selected one and applies it when usable.
void SelectLensRecord(AlignmentContext& ctx, int32_t index);

// The full lens of the selected record; the reduced one leaves out the tangential p2 for
// models built from few points.
void UseFullLens(AlignmentContext& ctx);
void UseReducedLens(AlignmentContext& ctx);

// Rebuilds the pose from a stored point set (plane x without the aspect factor) for the
// present desktop. 5 on success, 0 with fewer than 6 pairs or when no pose can be built.
int32_t RebuildForDisplay(AlignmentContext& ctx, const PointSet& stored);

// Fills the alignment record from the finished alignment and writes it; false when the file
// could not be written (the record in memory is complete either way).
bool SaveAlignment(AlignmentContext& ctx);

}  // namespace zp
