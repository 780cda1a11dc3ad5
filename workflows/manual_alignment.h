// Manual alignment: the spot threshold is built as in gain finding, then the user touches up
// to nine dots with the pen and presses its button at each; the dots' camera points build the
// camera model. A hot spot check tells whether stray light is taken for the pen.
#pragma once

#include <cstdint>

#include "workflows/workflow_context.h"

namespace zp {

inline constexpr uint32_t kMsgButtonDown = 0x201;
inline constexpr uint32_t kMsgButtonUp = 0x202;
inline constexpr uint32_t kMsgButtonDoubleClick = 0x203;

inline constexpr int32_t kManualFinished = 5;
inline constexpr int32_t kManualFailed = 0;
inline constexpr int32_t kManualGoOn = 1;
inline constexpr int32_t kManualRestart = 3;
inline constexpr int32_t kManualQuit = 4;

inline constexpr int32_t kDotCount = 9;
inline constexpr int32_t kMinValidDots = 6;
inline constexpr int32_t kDotGiveUpFrames = 90;       // more than this without a spot
inline constexpr float kSamePlacePixels = 10.0f;
inline constexpr int32_t kHotSpotCheckFrames = 20;    // the check passes on the 22nd spotless frame

// DetectDot answers.
inline constexpr int32_t kDotNone = 0;
inline constexpr int32_t kDotNew = 1;
inline constexpr int32_t kDotTaken = 2;

// Main thread.
void StartManualAlignment(WorkflowContext& ctx, WorkflowState& st);
void RestartManualAlignment(WorkflowContext& ctx, WorkflowState& st);
void ManualInput(WorkflowContext& ctx, WorkflowState& st, uint32_t message);
// Ctrl+Z: true when the check started (manual alignment asking for dots), false after a beep.
bool StartHotSpotCheck(WorkflowContext& ctx, WorkflowState& st);

// Capture thread: 5 model computed, 0 failed, 3 restart, 4 quit, 1 go on.
int32_t ManualStep(WorkflowContext& ctx, WorkflowState& st);

int32_t DetectDot(WorkflowContext& ctx, WorkflowState& st);
int32_t RecordDot(WorkflowContext& ctx, WorkflowState& st, cv::Point2f camera);

}  // namespace zp
