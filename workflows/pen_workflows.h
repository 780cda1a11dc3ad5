// The pen workflows as the shell sees them: auto and manual alignment, gain finding, tracking
// and the pointer, behind the shell's workflow port.
#pragma once

#include <cstdint>

#include "workflows/pointer_injector.h"
#include "workflows/workflow_context.h"
#include "workflows/workflow_port.h"

namespace zp {

class PenWorkflows final : public WorkflowPort {
public:
    // Everything in `context` is owned by the caller and must outlive the workflows.
    explicit PenWorkflows(const WorkflowContext& context);

    // ---- WorkflowPort -----------------------------------------------------------------------
    void StartAutoAlign() override;
    void StartManualAlign() override;
    void StartGainFinding() override;
    void StartTracking() override;
    void RelayoutAutoAlign() override;

    int32_t AutoStep(int32_t step) override;
    int32_t ManualStep() override;
    int32_t GainStep(int32_t step) override;
    int32_t TrackFrame(TrackedPoint& point) override;

    void AutoStartMeasuring() override;
    void ManualInput(uint32_t message) override;
    void ClearManualRepeatCount() override;
    bool ManualWaitCursor() const override;

    bool CoverageOutside() override;
    bool AskCoverageRealign() override;
    void SaveAlignment() override;
    void WriteAlignmentRecord() override;
    bool ReuseStoredAlignment() override;
    bool RebuildForDisplay() override;
    bool RestoreStoredAlignment() override;

    void SetBoardGeometry(const BoardGeometry& geometry) override;
    void OnScreenResized(int screenWidth, int screenHeight) override;
    void RelayoutPattern() override;
    void LayOutPattern(const LayoutValues& values) override;
    void SetPattern(int32_t patternKind, int32_t cornerIndex) override;
    int32_t PatternKind() const override;

    void PointerForget() override;
    void PointerMoveTo(TrackedPoint point) override;
    void PointerMoveToClientPoint(int x, int y) override;
    void SetTipButton(const TipButtonSettings& settings) override { injector_.SetTipButton(settings); }
    void PointerSpotOutside() override { injector_.SpotOutside(); }
    void PointerReleaseButtons() override { injector_.ReleaseButtons(); }

    bool HotSpotsEmpty() const override;
    void ClearHotSpots() override;
    void MarkSensorProfileNotApplied() override;
    void TakeDisplayAspectFromRecord() override;
    DisplayAspectInUse CurrentDisplayAspect() const override;

    // ---- For the screens, the simulator and tests ------------------------------------------
    ScreenFeed& Feed() { return ctx_.feed; }
    PointerInjector& Pointer() { return injector_; }
    const WorkflowState& State() const { return state_; }
    WorkflowContext& Context() { return ctx_; }
    // Ctrl+Z in manual alignment (beeps outside the dot step).
    bool StartHotSpotCheck();

private:
    // The stored record's lens, display aspect, desktop size and mapping become the ones in use.
    bool PutStoredAlignmentInPlace();
    AlignmentContext Alignment() { return MakeAlignmentContext(ctx_, state_); }

    WorkflowContext ctx_;
    WorkflowState state_;
    PointerInjector injector_;
    std::array<cv::Point, 16> coverageOutline_{};
};

}  // namespace zp
