// A workflow port that passes every call to another one, set after construction. The
// Application holds its workflow port from its own construction on, while the pen workflows
// need the Application's records to be built: the Application gets this holder, and the
// workflows are put in once they exist. Until then (and after Clear) it waits.
#pragma once

#include <atomic>

#include "app/waiting_workflows.h"
#include "workflows/workflow_port.h"

namespace zp {

class ForwardingWorkflows final : public WorkflowPort {
public:
    // Main thread, while no frames run through the workflows (before capture starts, or after
    // it stopped). Null: back to waiting.
    void SetTarget(WorkflowPort* target) { target_.store(target != nullptr ? target : &waiting_); }
    WorkflowPort& Target() const { return *target_.load(); }

    void StartAutoAlign() override { Target().StartAutoAlign(); }
    void StartManualAlign() override { Target().StartManualAlign(); }
    void StartGainFinding() override { Target().StartGainFinding(); }
    void StartTracking() override { Target().StartTracking(); }
    void RelayoutAutoAlign() override { Target().RelayoutAutoAlign(); }
    int32_t AutoStep(int32_t step) override { return Target().AutoStep(step); }
    int32_t ManualStep() override { return Target().ManualStep(); }
    int32_t GainStep(int32_t step) override { return Target().GainStep(step); }
    int32_t TrackFrame(TrackedPoint& point) override { return Target().TrackFrame(point); }
    void AutoStartMeasuring() override { Target().AutoStartMeasuring(); }
    void ManualInput(uint32_t message) override { Target().ManualInput(message); }
    void ClearManualRepeatCount() override { Target().ClearManualRepeatCount(); }
    bool ManualWaitCursor() const override { return Target().ManualWaitCursor(); }
    bool CoverageOutside() override { return Target().CoverageOutside(); }
    bool AskCoverageRealign() override { return Target().AskCoverageRealign(); }
    void SaveAlignment() override { Target().SaveAlignment(); }
    void WriteAlignmentRecord() override { Target().WriteAlignmentRecord(); }
    bool ReuseStoredAlignment() override { return Target().ReuseStoredAlignment(); }
    bool RebuildForDisplay() override { return Target().RebuildForDisplay(); }
    bool RestoreStoredAlignment() override { return Target().RestoreStoredAlignment(); }
    void SetBoardGeometry(const BoardGeometry& geometry) override { Target().SetBoardGeometry(geometry); }
    void OnScreenResized(int width, int height) override { Target().OnScreenResized(width, height); }
    void RelayoutPattern() override { Target().RelayoutPattern(); }
    void LayOutPattern(const LayoutValues& values) override { Target().LayOutPattern(values); }
    void SetPattern(int32_t kind, int32_t corner) override { Target().SetPattern(kind, corner); }
    int32_t PatternKind() const override { return Target().PatternKind(); }
    void PointerForget() override { Target().PointerForget(); }
    void PointerMoveTo(TrackedPoint point) override { Target().PointerMoveTo(point); }
    void PointerMoveToClientPoint(int x, int y) override { Target().PointerMoveToClientPoint(x, y); }
    void SetTipButton(const TipButtonSettings& settings) override { Target().SetTipButton(settings); }
    void PointerSpotOutside() override { Target().PointerSpotOutside(); }
    void PointerReleaseButtons() override { Target().PointerReleaseButtons(); }
    bool HotSpotsEmpty() const override { return Target().HotSpotsEmpty(); }
    void ClearHotSpots() override { Target().ClearHotSpots(); }
    void MarkSensorProfileNotApplied() override { Target().MarkSensorProfileNotApplied(); }
    void TakeDisplayAspectFromRecord() override { Target().TakeDisplayAspectFromRecord(); }
    DisplayAspectInUse CurrentDisplayAspect() const override { return Target().CurrentDisplayAspect(); }

private:
    WaitingWorkflows waiting_;
    std::atomic<WorkflowPort*> target_{&waiting_};
};

}  // namespace zp
