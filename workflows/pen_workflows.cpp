/*
 * Connects the shell's workflow port to the workflow functions: most calls forward to a start or
 * step function with the shared context and state, then publish the screen so the display shows
 * the new state. Restart flags live here. A failed auto step, or a failed, restarted or finished
 * manual step, marks that alignment, and its next start restarts instead of starting fresh.
 * Starting any workflow clears the other alignment's flag, and gain finding and tracking clear
 * both.
 */
#include "workflows/pen_workflows.h"

#include "workflows/accuracy.h"
#include "workflows/alignment_computation.h"
#include "workflows/auto_alignment.h"
#include "workflows/gain_finding.h"
#include "workflows/manual_alignment.h"
#include "workflows/tracking.h"

namespace zp {

PenWorkflows::PenWorkflows(const WorkflowContext& context)
    : ctx_(context), injector_(context.pointer, context.host) {
    // The screen is published once at construction, before any workflow has started.
    PublishScreen(ctx_);
}

void PenWorkflows::StartAutoAlign() {
    state_.manual.restartPending = false;
    if (state_.autoAlign.restartPending) {
        state_.autoAlign.restartPending = false;
        RestartAutoAlignment(ctx_, state_);
    } else {
        StartAutoAlignment(ctx_, state_);
    }
    PublishScreen(ctx_);
}

void PenWorkflows::StartManualAlign() {
    // The spot search's bounds and smallest spot: the frame size and the parameter record.
    SetFrameSize(ctx_.finder, ctx_.frame.work);
    ctx_.finder.minArea = ctx_.param.spotMinArea;
    state_.autoAlign.restartPending = false;
    if (state_.manual.restartPending) {
        state_.manual.restartPending = false;
        RestartManualAlignment(ctx_, state_);
    } else {
        StartManualAlignment(ctx_, state_);
    }
    PublishScreen(ctx_);
}

void PenWorkflows::StartGainFinding() {
    state_.autoAlign.restartPending = false;
    state_.manual.restartPending = false;
    zp::StartGainFinding(ctx_, state_);
    PublishScreen(ctx_);
}

void PenWorkflows::StartTracking() {
    // The spot search's bounds and smallest spot: the frame size and the parameter record.
    SetFrameSize(ctx_.finder, ctx_.frame.work);
    ctx_.finder.minArea = ctx_.param.spotMinArea;
    state_.autoAlign.restartPending = false;
    state_.manual.restartPending = false;
    zp::StartTracking(ctx_, state_);
    PublishScreen(ctx_);
    // Runs after the start, so a button still held from an earlier tracking is released and the
    // button state begins afresh.
    injector_.ResetTipButton();
}

void PenWorkflows::RelayoutAutoAlign() {
    RelayoutPattern();
    // Only marks the restart; the next StartAutoAlign calls RestartAutoAlignment with the new
    // layout.
    state_.autoAlign.restartPending = true;
}

int32_t PenWorkflows::AutoStep(int32_t) {
    const int32_t result = AutoAlignStep(ctx_, state_);
    PublishScreen(ctx_);
    // A failure is not restarted here; the flag routes the next StartAutoAlign to
    // RestartAutoAlignment.
    if (result == kAutoFailed) state_.autoAlign.restartPending = true;
    return result;
}

int32_t PenWorkflows::ManualStep() {
    const int32_t result = zp::ManualStep(ctx_, state_);
    PublishScreen(ctx_);
    if (result == kManualFailed || result == kManualRestart || result == kManualFinished) {
        state_.manual.restartPending = true;
    }
    return result;
}

int32_t PenWorkflows::GainStep(int32_t) {
    const int32_t result = zp::GainStep(ctx_, state_);
    PublishScreen(ctx_);
    return result;
}

int32_t PenWorkflows::TrackFrame(TrackedPoint& point) {
    // Unlike the other steps, a tracking frame does not publish the screen, and the point is
    // copied out whatever result the frame gave.
    const int32_t result = zp::TrackFrame(ctx_, state_);
    point = {state_.tracking.trackedPoint.x, state_.tracking.trackedPoint.y};
    return result;
}

void PenWorkflows::AutoStartMeasuring() {
    BeginMeasuring(ctx_, state_);
    PublishScreen(ctx_);
}

void PenWorkflows::ManualInput(uint32_t message) {
    zp::ManualInput(ctx_, state_, message);
    PublishScreen(ctx_);
}

// Only the count of frames at the same place is cleared; the manual step stays where it is.
void PenWorkflows::ClearManualRepeatCount() { state_.manual.samePlaceFrames = 0; }

bool PenWorkflows::StartHotSpotCheck() {
    const bool started = zp::StartHotSpotCheck(ctx_, state_);
    PublishScreen(ctx_);
    return started;
}

bool PenWorkflows::ManualWaitCursor() const {
    // True while either manual alignment or gain finding asks for the wait cursor.
    return state_.manual.waitCursor.load() != 0 || state_.gain.waitCursor.load() != 0;
}

bool PenWorkflows::CoverageOutside() {
    const CoverageCheck check = CheckCoverage(ctx_.model, ctx_.aspect);
    // The outline is kept for AskCoverageRealign, so that call should follow this one; only result
    // 1 counts as outside.
    coverageOutline_ = check.polygon;
    return check.result == 1;
}

bool PenWorkflows::AskCoverageRealign() { return ctx_.host.AskCoverageRealign(coverageOutline_); }

void PenWorkflows::SaveAlignment() {
    AlignmentContext a = Alignment();
    zp::SaveAlignment(a);
}

void PenWorkflows::WriteAlignmentRecord() { ctx_.files.WriteAlignment(ctx_.alignment); }

bool PenWorkflows::PutStoredAlignmentInPlace() {
    const AlignmentRecord& stored = ctx_.alignment;
    AlignmentContext a = Alignment();
    // The mapping means something only with the lens it was built with.
    if (stored.lensIndex < 0 || stored.lensIndex >= ctx_.lenses.count) return false;
    SelectLensRecord(a, stored.lensIndex);
    LensModel lens = ctx_.model.Lens();
    lens.cx = stored.principalPoint.x;
    lens.cy = stored.principalPoint.y;
    // An unusable principal point returns false with the model's lens left unchanged, but after
    // the lens record was selected.
    if (!IsUsableLens(lens)) return false;
    ctx_.model.SetLens(lens);
    // The desktop is read again before the stored aspect and size are set, so the rebuild rescales
    // from the aligned size to the present one.
    ctx_.aspect.RefreshDesktop(ctx_.host);
    ctx_.aspect.SetDisplayAspect(stored.displayAspect.x, stored.displayAspect.y);
    // The stored points are in the desktop's pixels when it was aligned; a later display
    // change rescales them from that size too.
    ctx_.aspect.alignedDesktopWidth = stored.screenSize.width;
    ctx_.aspect.alignedDesktopHeight = stored.screenSize.height;
    state_.align.plainPointSet = stored.pointSet;
    // The rebuild knows both mappings (a plane mapping is stored with an all-zero pose) and
    // fits the present desktop.
    return zp::RebuildForDisplay(a, stored.pointSet) == kStepFinished;
}

bool PenWorkflows::ReuseStoredAlignment() {
    const bool restored = PutStoredAlignmentInPlace();
    PublishScreen(ctx_);
    return restored;
}

bool PenWorkflows::RebuildForDisplay() {
    AlignmentContext a = Alignment();
    // Unlike the restore, lens and display aspect stay as they are; only the desktop is read again
    // and the stored points refitted.
    ctx_.aspect.RefreshDesktop(ctx_.host);
    const bool rebuilt = zp::RebuildForDisplay(a, ctx_.alignment.pointSet) == kStepFinished;
    PublishScreen(ctx_);
    return rebuilt;
}

// Identical to ReuseStoredAlignment.
bool PenWorkflows::RestoreStoredAlignment() { return ReuseStoredAlignment(); }

void PenWorkflows::SetBoardGeometry(const BoardGeometry& geometry) {
    ctx_.pattern.SetBoardSize(geometry.boardColumns, geometry.boardRows);
    PublishScreen(ctx_);
}

void PenWorkflows::OnScreenResized(int, int) {
    // The size arguments are unused: the aspect and the injector each read the desktop from the
    // host themselves.
    ctx_.aspect.RefreshDesktop(ctx_.host);
    injector_.Rescale();
    RelayoutPattern();
}

void PenWorkflows::RelayoutPattern() {
    // Lays out again with the pattern's own current values and the host's present metrics.
    ctx_.pattern.Layout(ctx_.pattern.Values(), ctx_.host.PatternMetrics());
    PublishScreen(ctx_);
}

void PenWorkflows::LayOutPattern(const LayoutValues& values) {
    ctx_.pattern.Layout(values, ctx_.host.PatternMetrics());
    PublishScreen(ctx_);
}

void PenWorkflows::SetPattern(int32_t patternKind, int32_t cornerIndex) {
    ctx_.pattern.patternKind = patternKind;
    ctx_.pattern.cornerIndex = cornerIndex;
    PublishScreen(ctx_);
}

int32_t PenWorkflows::PatternKind() const { return ctx_.pattern.patternKind; }

void PenWorkflows::PointerForget() { injector_.Forget(); }

void PenWorkflows::PointerMoveTo(TrackedPoint point) { injector_.MoveTo(point.x, point.y); }

void PenWorkflows::PointerMoveToClientPoint(int x, int y) {
    injector_.MoveToClientPoint({x, y}, ctx_.host.ClientOrigin());
}

bool PenWorkflows::HotSpotsEmpty() const { return state_.gain.hotSpots.Empty(); }

void PenWorkflows::ClearHotSpots() {
    state_.gain.hotSpots = HotSpotList{};
    // The emptied list is stored in the feed as well.
    ctx_.feed.StoreHotSpots(state_.gain.hotSpots);
}

// Only the darkened flag is cleared.
void PenWorkflows::MarkSensorProfileNotApplied() { state_.gain.darkened = 0; }

void PenWorkflows::TakeDisplayAspectFromRecord() {
    AlignmentContext a = Alignment();
    // The aspect comes from the aspect record, not from the stored alignment.
    ApplyDisplayAspect(a, ctx_.aspectRecord.width, ctx_.aspectRecord.height);
    PublishScreen(ctx_);
}

DisplayAspectInUse PenWorkflows::CurrentDisplayAspect() const {
    return {ctx_.aspect.displayWidth, ctx_.aspect.displayHeight};
}

}  // namespace zp
