#include "capture/exposure_limit.h"

#include <algorithm>
#include <climits>

namespace zp {

int32_t LongestExposureFor(int32_t framesPerSecond) {
    if (framesPerSecond <= 0) return INT32_MAX;
    // The largest e with 2^e <= 1 / fps, counted without floating point: 2^-e >= fps.
    int32_t e = 0;
    while ((int64_t{1} << -e) < framesPerSecond) --e;
    return e;
}

int32_t GainForShorterExposure(int32_t gain, int32_t stops, const ControlEntry& range) {
    if (stops <= 0 || range.valid == 0) return gain;
    const int64_t raised =
        int64_t{gain} + int64_t{stops} * (int64_t{range.maximum} - range.minimum) / kGainStopsAcrossRange;
    return static_cast<int32_t>(std::clamp<int64_t>(raised, range.minimum, range.maximum));
}

}  // namespace zp
