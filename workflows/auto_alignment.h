// Auto alignment: white, black and chessboard patterns on the screen, the sensor's brightness
// (or exposure) swept until the board's inner corners show, the corner order checked with lit
// quadrants, single corners found one at a time as the fallback, and the camera model built.
#pragma once

#include <cstdint>

#include "workflows/workflow_context.h"

namespace zp {

inline constexpr int32_t kAutoFinished = 5;
inline constexpr int32_t kAutoFailed = 0;
inline constexpr int32_t kAutoGoOn = 1;
inline constexpr int32_t kSweepDoneCorners = 30;    // more than this ends the sweep at once
inline constexpr int32_t kLastCornerIndex = 34;
// How long the lost cells are looked at again before the alignment goes on without them.
inline constexpr int64_t kHiddenCellsWaitMs = 15000;

// Main thread: a fresh start (the region of interest is reset).
void StartAutoAlignment(WorkflowContext& ctx, WorkflowState& st);
// Main or capture thread: back to the waiting step, keeping the narrowed region of interest.
void RestartAutoAlignment(WorkflowContext& ctx, WorkflowState& st);
// Main thread: the user's start at the waiting step.
void BeginMeasuring(WorkflowContext& ctx, WorkflowState& st);

// Capture thread, once per frame: 5 alignment computed, 0 failed (lastMessageId 10020 ...
// 10022), 1 go on.
int32_t AutoAlignStep(WorkflowContext& ctx, WorkflowState& st);

// Shared by the steps: the fallback to one corner at a time, and the model computation
// whose failure reason goes to the shell.
void EnterCornerByCorner(WorkflowContext& ctx, WorkflowState& st);
int32_t RunComputeAlignment(WorkflowContext& ctx, WorkflowState& st);
// Step 7's end: the model from the corners collected (too few, or refused by the outlier
// check: result 0 with 10020).
int32_t AlignFromCollectedCorners(WorkflowContext& ctx, WorkflowState& st);

// Step 7 with every corner shown once: when corners were lost inside the camera's view of the
// screen, the board goes up again and the feed asks the user to step aside (true); false when
// nothing is hidden. The retake step then runs on each frame until the lost corners are found
// or kHiddenCellsWaitMs has passed, and ends in AlignFromCollectedCorners.
bool StartHiddenCellsRetake(WorkflowContext& ctx, WorkflowState& st);
int32_t HiddenCellsRetakeStep(WorkflowContext& ctx, WorkflowState& st);

// The quadrant a board index belongs to: bit 0 right half, bit 1 bottom half.
int32_t QuadrantOfIndex(const BoardSize& board, int32_t index);

// Step 6, corner order by lit quadrants (both variants).
int32_t QuadrantStep(WorkflowContext& ctx, WorkflowState& st);

}  // namespace zp
