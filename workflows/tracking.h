// Tracking: every frame's pen spot becomes a screen point for the pointer, and the light at
// the screen's corners is watched.
#pragma once

#include <cstdint>

#include <opencv2/core/types.hpp>

#include "workflows/workflow_context.h"

namespace zp {

inline constexpr int32_t kTrackNoSpot = 1;
inline constexpr int32_t kTrackFound = 5;
inline constexpr int32_t kTrackLightChanged = 0;

// Main thread, inside the mode switch.
void StartTracking(WorkflowContext& ctx, WorkflowState& st);

// Capture thread: 5 with the screen point in st.tracking.trackedPoint, 1 without a spot, 0
// when the ambient light changed (lastMessageId 10030).
int32_t TrackFrame(WorkflowContext& ctx, WorkflowState& st);

// Intensity-weighted centre of rect in colour[channel] with unsigned 32-bit sums; the rect's
// centre when no pixel is lit. noise: the mean red of the unlit pixels when maxAveNoise > 0.
struct SpotCentroid {
    cv::Point2f centre;
    int32_t noise = 0;
};
SpotCentroid WeightedCentroid(const cv::Mat& colour, cv::Rect rect, int channel, int32_t maxAveNoise);

}  // namespace zp
