// An exposure never longer than a frame: a camera asked for more either darkens every frame or
// drops to a lower rate. What the shorter exposure loses, the gain makes up.
//
// Exposure counts log2 seconds (-5 is 1/32 s), so each step shorter halves the light, and the
// picture keeps its brightness when the gain doubles. UVC gives the gain control no unit; the
// rule here takes it as spreading kGainStopsAcrossRange stops (8x) evenly over its range from
// minimum to maximum, as webcam sensors' analogue gain roughly does (and as the simulated
// camera answers by default): one step shorter exposure adds a third of the range. What the
// range cannot give is lost; the frame rate is worth more than that brightness.
#pragma once

#include <cstdint>

#include "capture/control_table.h"

namespace zp {

inline constexpr int32_t kGainStopsAcrossRange = 3;

// The longest exposure (log2 seconds) within one frame at the rate: -5 at 30 fps (31.3 ms of
// 33.3), -6 at 60 fps (15.6 ms of 16.7). No limit (INT32_MAX) for a rate of 0 or less.
int32_t LongestExposureFor(int32_t framesPerSecond);

// The gain that makes up for an exposure `stops` steps shorter than asked, within the range.
int32_t GainForShorterExposure(int32_t gain, int32_t stops, const ControlEntry& range);

}  // namespace zp
