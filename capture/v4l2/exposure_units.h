// Exposure at the backend edge: the program counts log2 seconds (-5 is 1/32 s), V4L2 counts
// 100 microsecond steps.
#pragma once

#include <cstdint>

namespace zp {

// round(10000 * 2^v), at least 1 and at most INT32_MAX.
int32_t ExposureToV4l2(int32_t log2Seconds);
// round(log2(steps / 10000)); steps below 1 count as 1.
int32_t ExposureFromV4l2(int32_t steps);
// Range ends inward, so that every value of the converted range lies inside the device's.
int32_t ExposureMinimumFromV4l2(int32_t steps);
int32_t ExposureMaximumFromV4l2(int32_t steps);

}  // namespace zp
