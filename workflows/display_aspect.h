// How much wider the shown picture is than the desktop's pixel grid suggests. Plane x is
// screen x times the factor; tracking divides it back out.
#pragma once

#include <cstdint>

#include <opencv2/core/types.hpp>

#include "workflows/desktop_metrics.h"

namespace zp {

struct DisplayAspectState {
    // Both desktop sizes from the desktop; the display aspect equal to it (factor 1).
    explicit DisplayAspectState(const DesktopSizeSource& desktop);

    float factor = 1.0f;
    float cameraRatio = 1.0f;
    float displayWidth = 0.0f;
    float displayHeight = 0.0f;
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    int32_t cameraWidth = 320;
    int32_t cameraHeight = 240;
    int32_t secondCameraWidth = 320;
    int32_t secondCameraHeight = 240;
    int32_t alignedDesktopWidth = 0;
    int32_t alignedDesktopHeight = 0;

    void SetDisplayAspect(float width, float height);
    // Reads the desktop size again; true when it changed.
    bool RefreshDesktop(const DesktopSizeSource& desktop);
    void SetCameraSizes(int32_t width, int32_t height, int32_t secondWidth, int32_t secondHeight);
    // Present desktop size over the size at alignment (1 where that is unknown).
    cv::Point2f DesktopScale() const;
    // The factor as callers use it: 0 counts as 1.
    float EffectiveFactor() const { return factor == 0.0f ? 1.0f : factor; }
    // The factor the display aspect gives on a desktop of the given size (1 without sizes).
    float FactorFor(int32_t width, int32_t height) const;
    // The factor when the alignment in use was made: at the aligned desktop size, or the present
    // one where that is unknown.
    float AlignedFactor() const;

private:
    void ComputeFactor();
};

}  // namespace zp
