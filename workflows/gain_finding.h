// Gain finding: the threshold stage set goes to the sensor, the brightest background of 20
// frames becomes the per-pixel spot threshold, the hot spots are counted, and the tracking
// region and the light references are placed.
#pragma once

#include <cstdint>

#include "workflows/workflow_context.h"

namespace zp {

inline constexpr int32_t kGainFrames = 20;
inline constexpr int32_t kHotLimit = 240;
inline constexpr int32_t kGainDone = 5;

// Main thread, inside the mode switch.
void StartGainFinding(WorkflowContext& ctx, WorkflowState& st);

// Capture thread, gainStep 1 ... 3: 5 done, 0 too many hot spots (lastMessageId 10026), 1 go on.
int32_t GainStep(WorkflowContext& ctx, WorkflowState& st);

// Screen border points, tracking region and search bounds, light references (step 2 of the
// start), for the present camera model and desktop.
void PlaceTrackingRegion(WorkflowContext& ctx, WorkflowState& st);

}  // namespace zp
