/*
 * Converts absolute pen-screen coordinates (clamped to 0 ... 65535) to window-system pixels, or to
 * absolute values spanning the monitor layout, one axis per call, rounding to nearest.
 */
#include "workflows/pen_area.h"

#include <algorithm>

namespace zp {

namespace {
constexpr int64_t kAxisMax = 65535;
}  // namespace

int32_t AbsoluteToPixel(int32_t absolute, int32_t pixels) {
    if (pixels <= 0) return 0;
    const int64_t clamped = std::clamp<int64_t>(absolute, 0, kAxisMax);
    // Example: 65535 on 1920 pixels gives (65535 * 1920 + 32767) / 65535 = 1920, which the cap
    // turns into 1919, the last pixel.
    const int64_t pixel = (clamped * pixels + kAxisMax / 2) / kAxisMax;
    return static_cast<int32_t>(std::min<int64_t>(pixel, pixels - 1));
}

int32_t PenAbsoluteToScreenPixel(int32_t absolute, int32_t penOffset, int32_t penPixels) {
    return penOffset + AbsoluteToPixel(absolute, penPixels);
}

int32_t PenAbsoluteToLayoutAbsolute(int32_t absolute, int32_t penOffset, int32_t penPixels, int32_t layoutOffset,
                                    int32_t layoutPixels) {
    const int64_t clamped = std::clamp<int64_t>(absolute, 0, kAxisMax);
    if (penPixels <= 0 || layoutPixels <= 0) return static_cast<int32_t>(clamped);
    // Continuous positions: the pen screen's fraction scaled into its span of the layout.
    const int64_t numerator = static_cast<int64_t>(penOffset - layoutOffset) * kAxisMax + clamped * penPixels;
    // Example: pen screen at offset 1920, width 1920, in a 3840-pixel layout; absolute 0 gives
    // (125827200 + 1920) / 3840 = 32768.
    const int64_t value = (numerator + layoutPixels / 2) / layoutPixels;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kAxisMax));
}

}  // namespace zp
