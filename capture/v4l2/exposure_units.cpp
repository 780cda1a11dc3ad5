/*
 * Converts exposure between log2 seconds and V4L2's 100 microsecond steps, and turns a device's
 * step range into a log2 range lying inside it.
 */
#include "capture/v4l2/exposure_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zp {

namespace {
constexpr double kStepsPerSecond = 10000.0;

// Steps below 1 are clamped to 1 first, so 0 gives log2(1/10000), about -13.3.
double Log2Seconds(int32_t steps) { return std::log2(std::max<int32_t>(steps, 1) / kStepsPerSecond); }
}  // namespace

int32_t ExposureToV4l2(int32_t log2Seconds) {
    const double steps = std::round(kStepsPerSecond * std::exp2(static_cast<double>(log2Seconds)));
    if (steps >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return std::max<int32_t>(1, static_cast<int32_t>(steps));
}

int32_t ExposureFromV4l2(int32_t steps) { return static_cast<int32_t>(std::lround(Log2Seconds(steps))); }

// E.g. 3 steps: log2(0.0003) is about -11.7, ceiling -11, and ExposureToV4l2(-11) =
// round(10000/2048) = 5, at least 3, so -11.
int32_t ExposureMinimumFromV4l2(int32_t steps) {
    // The smallest v whose converted value the device accepts.
    int32_t v = static_cast<int32_t>(std::ceil(Log2Seconds(steps) - 1e-9));
    while (ExposureToV4l2(v) < std::max<int32_t>(steps, 1)) ++v;
    return v;
}

int32_t ExposureMaximumFromV4l2(int32_t steps) {
    // The -40 bound ends the downward search, since ExposureToV4l2 never goes below 1.
    int32_t v = static_cast<int32_t>(std::floor(Log2Seconds(steps) + 1e-9));
    while (v > -40 && ExposureToV4l2(v) > std::max<int32_t>(steps, 1)) --v;
    return v;
}

}  // namespace zp
