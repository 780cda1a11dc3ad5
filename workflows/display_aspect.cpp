/*
 * Keeps the desktop, display and camera sizes, and derives from them the factor by which the
 * plane's x is stretched. The factor is the display aspect over the desktop aspect. It is
 * recomputed whenever the display aspect or the desktop size changes. The aligned desktop size is
 * only set at construction, so DesktopScale and AlignedFactor compare the present desktop with
 * that size.
 */
#include "workflows/display_aspect.h"

namespace zp {

DisplayAspectState::DisplayAspectState(const DesktopSizeSource& desktop) {
    const cv::Size size = desktop.DesktopSize();
    desktopWidth = size.width;
    desktopHeight = size.height;
    // The aligned size starts as the present desktop, so DesktopScale is (1, 1) until the desktop
    // changes.
    alignedDesktopWidth = size.width;
    alignedDesktopHeight = size.height;
    displayWidth = static_cast<float>(size.width);
    displayHeight = static_cast<float>(size.height);
    ComputeFactor();
}

void DisplayAspectState::SetDisplayAspect(float width, float height) {
    displayWidth = width;
    displayHeight = height;
    ComputeFactor();
}

// The aligned size is left as it was, so a resize shows up in DesktopScale. The factor is
// recomputed even when nothing changed.
bool DisplayAspectState::RefreshDesktop(const DesktopSizeSource& desktop) {
    const cv::Size size = desktop.DesktopSize();
    const bool changed = size.width != desktopWidth || size.height != desktopHeight;
    desktopWidth = size.width;
    desktopHeight = size.height;
    ComputeFactor();
    return changed;
}

void DisplayAspectState::SetCameraSizes(int32_t width, int32_t height, int32_t secondWidth, int32_t secondHeight) {
    cameraWidth = width;
    cameraHeight = height;
    secondCameraWidth = secondWidth;
    secondCameraHeight = secondHeight;
    // For example, 640 over 320 gives 2. Without a second width the ratio is 1.
    cameraRatio = secondWidth != 0 ? static_cast<float>(width) / static_cast<float>(secondWidth) : 1.0f;
}

cv::Point2f DisplayAspectState::DesktopScale() const {
    // For example, a desktop 1920 wide that was aligned at 1280 gives sx = 1.5.
    const float sx = alignedDesktopWidth != 0
                         ? static_cast<float>(desktopWidth) / static_cast<float>(alignedDesktopWidth)
                         : 1.0f;
    const float sy = alignedDesktopHeight != 0
                         ? static_cast<float>(desktopHeight) / static_cast<float>(alignedDesktopHeight)
                         : 1.0f;
    return {sx, sy};
}

float DisplayAspectState::FactorFor(int32_t width, int32_t height) const {
    // A desktop or display without size (no screen yet) leaves the plane unscaled.
    if (width <= 0 || height <= 0 || displayWidth == 0.0f || displayHeight == 0.0f) {
        return 1.0f;
    }
    // Worked in double and stored once, so 16:9 on 1024 x 768 is 1.3333334 and not one ulp less.
    const double display = static_cast<double>(displayWidth) / static_cast<double>(displayHeight);
    const double desktop = static_cast<double>(width) / static_cast<double>(height);
    // For example, a 16:9 display (1.7778) on a 1024 x 768 desktop (1.3333) gives a factor of
    // about 1.3333.
    return static_cast<float>(display / desktop);
}

float DisplayAspectState::AlignedFactor() const {
    if (alignedDesktopWidth <= 0 || alignedDesktopHeight <= 0) {
        return EffectiveFactor();
    }
    const float aligned = FactorFor(alignedDesktopWidth, alignedDesktopHeight);
    // A zero factor counts as 1 here, as it does in EffectiveFactor.
    return aligned == 0.0f ? 1.0f : aligned;
}

void DisplayAspectState::ComputeFactor() {
    // A display aspect with a zero side falls back to the desktop size, which gives factor 1.
    if (displayWidth == 0.0f || displayHeight == 0.0f) {
        displayWidth = static_cast<float>(desktopWidth);
        displayHeight = static_cast<float>(desktopHeight);
    }
    factor = FactorFor(desktopWidth, desktopHeight);
}

}  // namespace zp
