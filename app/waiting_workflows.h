// Workflows that only wait: every step goes on, nothing is found, nothing moves. The shell runs
// on them until the pen workflows are connected, so the program starts, shows its modes and
// exits cleanly on every path.
#pragma once

#include "workflows/workflow_port.h"

namespace zp {

// Not final: stand-ins that change one or two steps start from it.
class WaitingWorkflows : public WorkflowPort {
public:
    static constexpr int32_t kGoOn = 2;

    void StartAutoAlign() override {}
    void StartManualAlign() override {}
    void StartGainFinding() override {}
    void StartTracking() override {}
    void RelayoutAutoAlign() override {}
    int32_t AutoStep(int32_t) override { return kGoOn; }
    int32_t ManualStep() override { return kGoOn; }
    int32_t GainStep(int32_t) override { return kGoOn; }
    int32_t TrackFrame(TrackedPoint&) override { return StepNoSpot; }
    void AutoStartMeasuring() override {}
    void ManualInput(uint32_t) override {}
    void ClearManualRepeatCount() override {}
    bool ManualWaitCursor() const override { return false; }
    bool CoverageOutside() override { return false; }
    bool AskCoverageRealign() override { return false; }
    void SaveAlignment() override {}
    void WriteAlignmentRecord() override {}
    bool ReuseStoredAlignment() override { return false; }
    bool RebuildForDisplay() override { return false; }
    bool RestoreStoredAlignment() override { return true; }
    void SetBoardGeometry(const BoardGeometry&) override {}
    void OnScreenResized(int, int) override {}
    void RelayoutPattern() override {}
    void LayOutPattern(const LayoutValues&) override {}
    void SetPattern(int32_t kind, int32_t) override { patternKind_ = kind; }
    int32_t PatternKind() const override { return patternKind_; }
    void PointerForget() override {}
    void PointerMoveTo(TrackedPoint) override {}
    void PointerMoveToClientPoint(int, int) override {}
    bool HotSpotsEmpty() const override { return true; }
    void ClearHotSpots() override {}
    void MarkSensorProfileNotApplied() override {}
    void TakeDisplayAspectFromRecord() override {}

private:
    int32_t patternKind_ = 0;
};

}  // namespace zp
