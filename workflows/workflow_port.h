// What the shell needs from the pen workflows (auto and manual alignment, gain finding,
// tracking, accuracy and display aspect). The shell decides when each function runs; the
// workflows decide what it does. Steps run on the capture thread with the frame bound. The other
// functions run on the main thread while frames are held, except the hand-offs at the end of an
// alignment (the pattern, the coverage question, saving, the next start), which the frame
// dispatcher makes on the capture thread under the step lock.
#pragma once

#include <cstdint>

#include "board/alignment_pattern.h"
#include "board/board_geometry.h"
#include "workflows/tip_button.h"

namespace zp {

// Step results the shell reads. Any value not named here means "go on with the next frames".
enum StepResult : int32_t {
    StepFailed = 0,    // the reason is in lastMessageId
    StepNoSpot = 1,    // tracking: no pen spot in this frame
    StepRestart = 3,   // manual alignment: start again
    StepQuit = 4,      // manual alignment: the user gave up
    StepFinished = 5,  // the workflow is done (tracking: a screen point was found)
};

struct TrackedPoint {
    float x = 0;
    float y = 0;
};

// A display aspect, width by height; 0 x 0 for none.
struct DisplayAspectInUse {
    float width = 0;
    float height = 0;
};

class WorkflowPort {
public:
    virtual ~WorkflowPort() = default;

    // ---- Starts (main thread, frames held; the shell has already reset ModeState) -----------
    virtual void StartAutoAlign() = 0;     // also the restart from the waiting step
    virtual void StartManualAlign() = 0;   // also the restart
    virtual void StartGainFinding() = 0;
    virtual void StartTracking() = 0;
    // After a display change in mode 5: lay the auto alignment out for the new screen.
    virtual void RelayoutAutoAlign() = 0;

    // ---- Steps (capture thread) ------------------------------------------------------------
    virtual int32_t AutoStep(int32_t step) = 0;     // autoStep 1-7
    virtual int32_t ManualStep() = 0;
    virtual int32_t GainStep(int32_t step) = 0;     // gainStep 1-3
    virtual int32_t TrackFrame(TrackedPoint& point) = 0;

    // ---- Inputs (main thread) --------------------------------------------------------------
    virtual void AutoStartMeasuring() = 0;          // the user's start at the waiting step
    virtual void ManualInput(uint32_t message) = 0; // WM_LBUTTONDOWN / UP / DBLCLK
    virtual void ClearManualRepeatCount() = 0;      // Ctrl+Z at the hot spot question
    virtual bool ManualWaitCursor() const = 0;

    // ---- Alignment results -----------------------------------------------------------------
    // Any part of the screen outside the sensor's view after an alignment?
    virtual bool CoverageOutside() = 0;
    // Shows the coverage window and asks 10024; true for Yes (realign).
    virtual bool AskCoverageRealign() = 0;
    // Fills the alignment record from the camera model and writes it.
    virtual void SaveAlignment() = 0;
    // Writes the alignment record as it stands.
    virtual void WriteAlignmentRecord() = 0;
    // The stored lens and point set become the working ones and the camera model is rebuilt for
    // the present display (needs at least 6 pairs); false when it cannot be reused.
    virtual bool ReuseStoredAlignment() = 0;
    // Rebuilds the camera model for a changed display from the stored point set.
    virtual bool RebuildForDisplay() = 0;
    // Start-up: the stored alignment's lens (with its principal point), mapping, display aspect
    // and desktop size become the ones in use, so gain finding and tracking can run on it
    // without a new alignment; false when it cannot be put in place (it is then no alignment).
    virtual bool RestoreStoredAlignment() = 0;

    // ---- Display and pattern ---------------------------------------------------------------
    // The alignment pattern draws the chessboard with this geometry.
    virtual void SetBoardGeometry(const BoardGeometry& geometry) = 0;
    // A new screen size: display-aspect state, pointer scaling, pattern layout.
    virtual void OnScreenResized(int screenWidth, int screenHeight) = 0;
    // WM_NCCALCSIZE: the pattern's layout with its stored values.
    virtual void RelayoutPattern() = 0;
    // Start-up: the pattern is laid out with the chessboard layout record, whose values it
    // keeps for every later layout.
    virtual void LayOutPattern(const LayoutValues& values) = 0;
    virtual void SetPattern(int32_t patternKind, int32_t cornerIndex) = 0;
    virtual int32_t PatternKind() const = 0;

    // ---- Pointer ---------------------------------------------------------------------------
    virtual void PointerForget() = 0;                      // capture thread
    virtual void PointerMoveTo(TrackedPoint point) = 0;    // capture thread
    virtual void PointerMoveToClientPoint(int x, int y) = 0;
    // The pen's light as its button (off by default; main thread).
    virtual void SetTipButton(const TipButtonSettings& /*settings*/) {}
    // A tracked point outside the desktop: for the tip button, a frame without a spot.
    virtual void PointerSpotOutside() {}
    // Every way out of tracking (message box, exit): a held tip button goes up. Any thread.
    virtual void PointerReleaseButtons() {}

    // ---- Gain, hot spots, display aspect ---------------------------------------------------
    virtual bool HotSpotsEmpty() const = 0;
    virtual void ClearHotSpots() = 0;
    virtual void MarkSensorProfileNotApplied() = 0;
    // The display-aspect record's width and height go into the alignment record and state.
    virtual void TakeDisplayAspectFromRecord() = 0;
    // The display aspect the mapping and tracking use now; none by default.
    virtual DisplayAspectInUse CurrentDisplayAspect() const { return {}; }
};

}  // namespace zp
