#include "workflows/alignment_computation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vision/corner_grid.h"
#include "workflows/accuracy.h"
#include "workflows/fit_judging.h"
#include "workflows/lens_refinement.h"
#include "workflows/mapping_choice.h"

namespace zp {
namespace {

constexpr float kLargestError = std::numeric_limits<float>::max();
constexpr int32_t kFewestRebuildPairs = 6;
constexpr int32_t kMostReducedLensPairs = 9;

void ClearAccuracy(AlignmentRecord& record) {
    AccuracyRecord acc{};
    acc.grade = kGradeFailed;
    SetAccuracy(record, acc);
}

LensModel WithPrincipalPoint(LensModel lens, cv::Point2f pp) {
    lens.cx = pp.x;
    lens.cy = pp.y;
    return lens;
}

}  // namespace

LensModel ToLensModel(const LensRecord& record) {
    LensModel lens;
    lens.fx = record.fx;
    lens.fy = record.fy;
    lens.cx = record.cx;
    lens.cy = record.cy;
    lens.k1 = record.k1;
    lens.k2 = record.k2;
    lens.p1 = record.p1;
    lens.p2 = record.p2;
    lens.offsetA = {record.offsetA.x, record.offsetA.y};
    lens.offsetB = {record.offsetB.x, record.offsetB.y};
    lens.spare = record.spare;
    return lens;
}

LensRecord ToLensRecord(const LensModel& lens) {
    LensRecord record;
    record.fx = lens.fx;
    record.fy = lens.fy;
    record.cx = lens.cx;
    record.cy = lens.cy;
    record.k1 = lens.k1;
    record.k2 = lens.k2;
    record.p1 = lens.p1;
    record.p2 = lens.p2;
    record.offsetA = {lens.offsetA[0], lens.offsetA[1]};
    record.offsetB = {lens.offsetB[0], lens.offsetB[1]};
    record.spare = lens.spare;
    return record;
}

int32_t BuildAndEvaluate(AlignmentContext& ctx) {
    AlignmentState& st = ctx.state;
    ClearAccuracy(ctx.record);
    st.lastMessageId = kMsgLosingCorners;
    if (CountValid(st.workGrid) < st.minCorners) {
        return kStepFailed;
    }
    const float factor = ctx.aspect.EffectiveFactor();
    st.aspectPointSet = BuildPointSet(ctx.pattern, st.workGrid, factor);
    st.plainPointSet = BuildPointSet(ctx.pattern, st.workGrid, 1.0f);
    if (st.aspectPointSet.count < st.minCorners) {
        return kStepFailed;
    }
    st.lastMessageId = kMsgCannotBuildModel;
    const PoseVector start = st.searchStart;
    if (!ctx.model.BuildFromPoints(st.aspectPointSet, &start)) {
        return kStepFailed;
    }
    EvaluateAccuracy(ctx);
    switch (ctx.record.grade) {
        case kGradeFailed: return kStepFailed;
        case kGradeBad: st.lastMessageId = kMsgBadAlignment; return kStepFinished;
        case kGradeCoarse: st.lastMessageId = kMsgCoarseAlignment; return kStepFinished;
        default: return kStepFinished;
    }
}

SearchStart::SearchStart(AlignmentContext& ctx) : state_(ctx.state), previous_(ctx.state.searchStart) {
    state_.searchStart = PoseVector{};
    const CornerGrid savedGrid = state_.workGrid;
    if (BuildAndEvaluate(ctx) == kStepFinished && !ctx.model.PlaneMapping()) {
        state_.searchStart = ctx.model.Pose();
    }
    state_.workGrid = savedGrid;
}

SearchStart::~SearchStart() { state_.searchStart = previous_; }

void SelectLensRecord(AlignmentContext& ctx, int32_t index) {
    if (!SelectLens(ctx.lenses, index)) {
        return;
    }
    const LensRecord& record = ctx.lenses.entries[static_cast<std::size_t>(index)];
    if (!IsUsableLens(record)) {
        return;
    }
    ctx.model.SetLens(ToLensModel(record));
    ctx.state.selectedPrincipalPoint = {record.cx, record.cy};
    ctx.state.selectedDistortion = {record.k1, record.k2, record.p1, record.p2};
}

void ChooseLens(AlignmentContext& ctx) {
    const int32_t count = std::min(ctx.lenses.count, static_cast<int32_t>(kLensTableCapacity));
    if (count == 1) {
        SelectLensRecord(ctx, 0);
        return;
    }
    const CornerGrid savedGrid = ctx.state.workGrid;
    float best = kLargestError;
    int32_t bestIndex = 0;
    for (int32_t i = 0; i < count; ++i) {
        const LensRecord& record = ctx.lenses.entries[static_cast<std::size_t>(i)];
        // A record without a camera matrix cannot be tried; it never wins.
        if (!IsUsableLens(record)) {
            continue;
        }
        ctx.state.workGrid = savedGrid;
        ctx.model.SetLens(ToLensModel(record));
        BuildAndEvaluate(ctx);
        const float error = TrialError(GetAccuracy(ctx.record));
        if (error < best) {
            best = error;
            bestIndex = i;
        }
    }
    ctx.state.workGrid = savedGrid;
    if (count > 0) {
        SelectLensRecord(ctx, bestIndex);
    }
}

void SearchPrincipalPoint(AlignmentContext& ctx, int32_t a) {
    cv::Point2f start = ctx.state.selectedPrincipalPoint;
    // Without a selected lens record the search starts from the lens in use.
    if (start.x == 0.0f && start.y == 0.0f) {
        start = ctx.model.PrincipalPoint();
    }
    const LensModel lens = WithPrincipalPoint(ctx.model.Lens(), start);
    ctx.model.SetLens(lens);
    const CornerGrid savedGrid = ctx.state.workGrid;
    const SearchStart searchStart(ctx);
    float best = kLargestError;
    cv::Point2f bestPoint = start;
    const auto span = static_cast<float>(10 * a);
    const auto stride = static_cast<float>(2 * a);
    for (int32_t ix = 0; ix <= 10; ++ix) {
        const float dx = -span + stride * static_cast<float>(ix);
        for (int32_t iy = 0; iy <= 10; ++iy) {
            const float dy = -span + stride * static_cast<float>(iy);
            ctx.state.workGrid = savedGrid;
            ctx.model.SetLens(WithPrincipalPoint(lens, {lens.cx + dx, lens.cy + dy}));
            BuildAndEvaluate(ctx);
            const float error = TrialError(GetAccuracy(ctx.record));
            if (error < best) {
                best = error;
                bestPoint = ctx.model.PrincipalPoint();
            }
        }
    }
    ctx.state.workGrid = savedGrid;
    ctx.model.SetLens(WithPrincipalPoint(lens, bestPoint));
    ctx.record.principalPoint = bestPoint;
}

void SearchPass(AlignmentContext& ctx, int32_t weighting) {
    ctx.state.errorWeighting = weighting;
    SearchDisplayAspect(ctx);
    SearchPrincipalPoint(ctx, 3);
    SearchDisplayAspect(ctx);
    SearchPrincipalPoint(ctx, 1);
}

namespace {

void SearchPasses(AlignmentContext& ctx) {
    if (ctx.reserve3 < 3) {
        SearchPass(ctx, ctx.reserve3);
    } else {
        SearchPass(ctx, 0);
        SearchPass(ctx, 1);
        SearchPass(ctx, 2);
    }
}

int32_t LensTableSize(const AlignmentContext& ctx) {
    return std::min(ctx.lenses.count, static_cast<int32_t>(kLensTableCapacity));
}

// More than one percent: the aspect search's own scatter on noisy corners stays well below it.
bool AspectMoved(float before, float after) {
    return std::fabs(after - before) > 0.01f * before;
}

// The line a refined lens may take: the line of an earlier refinement, else the last line that
// holds no usable lens (beyond the table's end, or never usable). A vendor's lens is never
// replaced: -1 when every line holds one.
int32_t RefinementLine(const LensTable& table) {
    for (int32_t i = 0; i < kLensTableCapacity; ++i) {
        if (IsRefinedLine(table, i)) {
            return i;
        }
    }
    for (int32_t i = kLensTableCapacity - 1; i >= 0; --i) {
        if (i >= table.count || !IsUsableLens(table.entries[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

// Puts a refined lens in `line` of the table, marked as refined, with the screen offsets of the
// entry it was refined from; lines between the table's end and that line are left unusable.
MappingChoice KeepRefinedLens(AlignmentContext& ctx, const MappingChoice& from, const RefinedChoice& refined,
                              int32_t line) {
    LensTable& table = ctx.lenses;
    LensRecord record = ToLensRecord(refined.lens);
    if (from.lensIndex >= 0 && from.lensIndex < table.count) {
        const LensRecord& origin = table.entries[static_cast<std::size_t>(from.lensIndex)];
        record.offsetA = origin.offsetA;
        record.offsetB = origin.offsetB;
    }
    for (int32_t i = table.count; i < line; ++i) {
        table.entries[static_cast<std::size_t>(i)] = LensRecord{};
        table.refined[static_cast<std::size_t>(i)] = false;
    }
    const auto slot = static_cast<std::size_t>(line);
    table.entries[slot] = record;
    table.refined[slot] = true;
    table.count = std::max(table.count, line + 1);
    MappingChoice choice;
    choice.lensIndex = line;
    choice.lens = LensForPairs(ToLensModel(record), from.error.count);
    choice.kind = refined.kind;
    choice.error = refined.error;
    return choice;
}

// The lens and mapping with the smallest held-out error, built from all valid corners and
// graded by the held-out errors: a corner's error is where the mapping fitted without it puts
// it. 5 when built and graded (even Bad), 0 otherwise.
int32_t BuildChosenAndEvaluate(AlignmentContext& ctx) {
    AlignmentState& st = ctx.state;
    ClearAccuracy(ctx.record);
    st.predictedBorderError = -1.0f;
    st.lastMessageId = kMsgLosingCorners;
    if (CountValid(st.workGrid) < st.minCorners) {
        return kStepFailed;
    }
    const AlignmentPairs pairs = CollectPairs(ctx.pattern, st.workGrid);
    if (pairs.screen.count < st.minCorners) {
        return kStepFailed;
    }
    st.lastMessageId = kMsgCannotBuildModel;
    SettleDisplayAspect(ctx, pairs.screen);
    MappingChoice choice = ChooseLensAndMapping(ctx, pairs.screen);
    if (choice.error.count == 0) {
        return kStepFailed;
    }
    const int32_t line = RefinementLine(ctx.lenses);
    if (st.manualAlignment == 0 && st.refineLens != 0 && line >= 0) {
        const RefinedChoice refined = RefineChosenLens(choice, pairs.screen, ctx.aspect.EffectiveFactor(),
                                                       ctx.pattern.Columns() * ctx.pattern.Rows());
        if (refined.better) {
            choice = KeepRefinedLens(ctx, choice, refined, line);
        }
    }
    if (choice.lensIndex >= 0 && choice.lensIndex != ctx.lenses.selected) {
        SelectLensRecord(ctx, choice.lensIndex);
    }
    ctx.model.SetLens(choice.lens);
    const float factor = ctx.aspect.EffectiveFactor();
    const BorderPrediction border = PredictBorder(choice, pairs.screen, factor);
    st.predictedBorderError = border.mean;
    if (!BuildMapping(ctx.model, choice.kind, pairs.screen, factor)) {
        return kStepFailed;
    }
    ctx.record.principalPoint = ctx.model.PrincipalPoint();
    st.aspectPointSet = BuildPointSet(ctx.pattern, st.workGrid, factor);
    st.plainPointSet = pairs.screen;
    std::array<int32_t, kGridSlots> pairOf{};
    pairOf.fill(-1);
    for (int32_t k = 0; k < pairs.screen.count; ++k) {
        pairOf[static_cast<std::size_t>(pairs.gridIndex[static_cast<std::size_t>(k)])] = k;
    }
    EvaluateAccuracyWith(ctx, [&choice, &pairOf](int32_t index, cv::Point2f) {
        return choice.error.mapped[static_cast<std::size_t>(pairOf[static_cast<std::size_t>(index)])];
    });
    // The corners tell the error where they are; the pointer is used up to the screen's edges.
    SetAccuracy(ctx.record, WithBorderError(GetAccuracy(ctx.record), border.worstEdge));
    switch (ctx.record.grade) {
        case kGradeFailed: return kStepFailed;
        case kGradeBad: st.lastMessageId = kMsgBadAlignment; return kStepFinished;
        case kGradeCoarse: st.lastMessageId = kMsgCoarseAlignment; return kStepFinished;
        default: return kStepFinished;
    }
}

// Whether a plane mapping, with any lens of the table, holds far better at corners left out
// of the fit than the posed rectangle the search found: the picture is then no rectangle posed
// before the camera (a keystoned projector), and searching the posed rectangle further cannot
// change the choice.
bool PlaneHoldsFarBetter(AlignmentContext& ctx) {
    constexpr float kFarBetter = 0.5f;
    const AlignmentPairs pairs = CollectPairs(ctx.pattern, ctx.state.workGrid);
    if (pairs.screen.count < ctx.state.minCorners) {
        return false;
    }
    const float factor = ctx.aspect.EffectiveFactor();
    float plane = kLargestError;
    for (int32_t i = 0; i < LensTableSize(ctx); ++i) {
        const LensRecord& record = ctx.lenses.entries[static_cast<std::size_t>(i)];
        if (!IsUsableLens(record)) {
            continue;
        }
        CameraModel trial;
        trial.SetLens(LensForPairs(ToLensModel(record), pairs.screen.count));
        plane = std::min(plane, HeldOut(trial, MappingKind::Plane, pairs.screen, factor).Criterion());
    }
    const float posed = HeldOut(ctx.model, MappingKind::Posed, pairs.screen, factor).Criterion();
    return plane < kFarBetter * posed;
}

// Steps shared by both computations: the lens, display-aspect and principal-point searches of
// the posed rectangle. False when there are too few corners to start. With `planeMayWin` the
// second round of searches at a moved aspect is left out when a plane mapping holds far better.
bool SearchPosedRectangle(AlignmentContext& ctx, bool planeMayWin) {
    AlignmentState& st = ctx.state;
    ClearAccuracy(ctx.record);
    st.lastMessageId = kMsgLosingCorners;
    if (st.workGrid.count < st.minCorners) {
        return false;
    }
    st.searchMode = 1;
    const float chosenAtFactor = ctx.aspect.EffectiveFactor();
    ChooseLens(ctx);
    SearchPasses(ctx);
    // The lens is chosen at the display aspect in force before the search. When the search then
    // finds the picture stretched to another aspect, a lens that only fitted the corners because
    // it bent them towards the wrong aspect may have won, so the choice and the search are made
    // once more at the aspect found.
    if (LensTableSize(ctx) > 1 && AspectMoved(chosenAtFactor, ctx.aspect.EffectiveFactor()) &&
        !(planeMayWin && PlaneHoldsFarBetter(ctx))) {
        ChooseLens(ctx);
        SearchPasses(ctx);
    }
    st.collectedGrid = CornerGrid{};
    st.searchMode = 0;
    return true;
}

int32_t Finish(AlignmentContext& ctx, int32_t (*buildAndEvaluate)(AlignmentContext&)) {
    AlignmentState& st = ctx.state;
    if (buildAndEvaluate(ctx) == kStepFailed) {
        return kStepFailed;
    }
    if (ctx.record.badCorners > 0 && buildAndEvaluate(ctx) == kStepFailed) {
        st.lastMessageId = kMsgBadAlignment;
        return kStepFailed;
    }
    st.plainPointSet = BuildPointSet(ctx.pattern, st.workGrid, 1.0f);
    // Told by the line itself, so a second pass or a later attempt that takes a refined line
    // without refining again still counts it.
    st.refinedLens = IsRefinedLine(ctx.lenses, ctx.lenses.selected) ? 1 : 0;
    return ctx.record.grade >= kGradeCoarse ? kStepFinished : kStepFailed;
}

}  // namespace

int32_t ComputeAlignment(AlignmentContext& ctx) {
    if (!SearchPosedRectangle(ctx, true)) {
        return kStepFailed;
    }
    // The searches fitted the posed rectangle to all corners; which lens and mapping hold for
    // the screen is told by the corners each fit did not see.
    return Finish(ctx, BuildChosenAndEvaluate);
}

int32_t ComputePosedAlignment(AlignmentContext& ctx) {
    if (!SearchPosedRectangle(ctx, false)) {
        return kStepFailed;
    }
    return Finish(ctx, BuildAndEvaluate);
}

void UseFullLens(AlignmentContext& ctx) {
    ctx.state.fewPointsModel = 0;
    LensModel lens = ctx.model.Lens();
    lens.k1 = ctx.state.selectedDistortion[0];
    lens.k2 = ctx.state.selectedDistortion[1];
    lens.p1 = ctx.state.selectedDistortion[2];
    lens.p2 = ctx.state.selectedDistortion[3];
    ctx.model.SetLens(lens);
}

void UseReducedLens(AlignmentContext& ctx) {
    ctx.state.fewPointsModel = 1;
    LensModel lens = ctx.model.Lens();
    lens.p2 = 0.0f;
    ctx.model.SetLens(lens);
}

namespace {

// The plane mapping fitted as the alignment fitted it, in the aligned desktop's pixels, then
// carried to the present desktop by scaling the plane. Fitted on rescaled points instead, a
// change of the desktop's shape would weigh x and y errors otherwise and move the mapping by a
// fraction of a pixel.
bool RebuildPlane(AlignmentContext& ctx, const PointSet& stored, cv::Point2f scale) {
    const float alignedFactor = ctx.aspect.AlignedFactor();
    const float factor = ctx.aspect.EffectiveFactor();
    PointSet pairs = stored;
    pairs.count = std::min(stored.count, kMaxBoardPoints);
    if (!BuildMapping(ctx.model, MappingKind::Plane, pairs, alignedFactor)) {
        return false;
    }
    if (scale.x == 1.0f && scale.y == 1.0f && factor == alignedFactor) {
        return true;
    }
    const double sx = static_cast<double>(scale.x) * static_cast<double>(factor) / static_cast<double>(alignedFactor);
    const cv::Matx33d toPresent(sx, 0.0, 0.0, 0.0, static_cast<double>(scale.y), 0.0, 0.0, 0.0, 1.0);
    return ctx.model.SetPlaneMapping(toPresent * cv::Matx33d(ctx.model.G()));
}

}  // namespace

int32_t RebuildForDisplay(AlignmentContext& ctx, const PointSet& stored) {
    if (stored.count < kFewestRebuildPairs) {
        return kStepFailed;
    }
    if (stored.count > kMostReducedLensPairs) {
        UseFullLens(ctx);
    } else {
        UseReducedLens(ctx);
    }
    const float factor = ctx.aspect.EffectiveFactor();
    const cv::Point2f scale = ctx.aspect.DesktopScale();
    PointSet rescaled = stored;
    rescaled.count = std::min(stored.count, kMaxBoardPoints);
    for (int32_t k = 0; k < rescaled.count; ++k) {
        cv::Point3f& p = rescaled.plane[static_cast<std::size_t>(k)];
        p = cv::Point3f(p.x * scale.x, p.y * scale.y, 0.0f);
    }
    // A plane mapping has no camera pose: its alignment is stored with an all-zero pose.
    const MappingKind kind = IsZeroPose({ctx.record.pose.translation, ctx.record.pose.rotation})
                                 ? MappingKind::Plane
                                 : MappingKind::Posed;
    if (kind == MappingKind::Plane) {
        return RebuildPlane(ctx, stored, scale) ? kStepFinished : kStepFailed;
    }
    if (!BuildMapping(ctx.model, kind, rescaled, factor)) {
        return kStepFailed;
    }
    const PoseVector& pose = ctx.model.Pose();
    ctx.record.pose = {pose.t, pose.r};
    return kStepFinished;
}

bool SaveAlignment(AlignmentContext& ctx) {
    AlignmentRecord& record = ctx.record;
    record.displayAspect = {ctx.aspect.displayWidth, ctx.aspect.displayHeight};
    ctx.aspect.alignedDesktopWidth = ctx.aspect.desktopWidth;
    ctx.aspect.alignedDesktopHeight = ctx.aspect.desktopHeight;
    record.screenSize = {ctx.aspect.alignedDesktopWidth, ctx.aspect.alignedDesktopHeight};
    record.principalPoint = ctx.model.PrincipalPoint();
    const PoseVector& pose = ctx.model.Pose();
    record.pose = {pose.t, pose.r};
    record.pointSet = ctx.state.plainPointSet;
    record.lensIndex = ctx.lenses.selected;
    // A record that names a refined line goes with the table that holds it, written first: an
    // alignment record never names a line the file lacks or holds another lens in.
    if (IsRefinedLine(ctx.lenses, record.lensIndex) && !ctx.files.WriteLensTable(ctx.lenses)) {
        return false;
    }
    return ctx.files.WriteAlignment(record);
}

}  // namespace zp
