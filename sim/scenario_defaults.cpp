/*
 * Supplies the desktop's derived values and the default simulated sensor. It gives the work area
 * (falling back to the whole desktop), the display-aspect stretch factor, the default control set
 * and pixel formats, and the text name of each control id.
 */
#include <cmath>

#include "sim/scenario.h"

namespace zp::sim {

// A work area with either side 0 or less counts as unset, and the result is then the whole desktop
// anchored at the origin.
cv::Rect DesktopSpec::EffectiveWorkArea() const {
    if (workArea.width > 0 && workArea.height > 0) {
        return workArea;
    }
    return {0, 0, width, height};
}

// Example: a 1024 x 768 desktop (4:3) shown at 16:9 gives (16/9) / (1024/768) = 1.778 / 1.333 ≈
// 1.333, so plane x is stretched by a third. Any unset or non-positive side gives 1.
double DesktopSpec::AspectFactor() const {
    if (aspectWidth <= 0.0 || aspectHeight <= 0.0 || width <= 0 || height <= 0) {
        return 1.0;
    }
    return (aspectWidth / aspectHeight) / (static_cast<double>(width) / height);
}

namespace {

// The power-up value is set equal to the range's default, so a freshly made control reports that
// default; autoCapable goes into the range unchanged as its last field.
ControlSpec Control(int32_t minimum, int32_t maximum, int32_t step, int32_t defaultValue,
                    bool autoCapable = false) {
    ControlSpec c;
    c.range = {minimum, maximum, step, defaultValue, autoCapable};
    c.value = defaultValue;
    return c;
}

}  // namespace

std::map<ControlId, ControlSpec> DefaultControls() {
    // A common UVC webcam: image properties 0..255 around a neutral 128, gamma in hundredths,
    // exposure in log2 seconds, no pan/tilt/zoom/iris/focus.
    std::map<ControlId, ControlSpec> c;
    c[ControlId::Brightness] = Control(0, 255, 1, 128);
    c[ControlId::Contrast] = Control(0, 255, 1, 128);
    c[ControlId::Hue] = Control(0, 255, 1, 128);
    c[ControlId::Saturation] = Control(0, 255, 1, 128);
    c[ControlId::Sharpness] = Control(0, 255, 1, 32);
    c[ControlId::Gamma] = Control(1, 500, 1, 100);
    c[ControlId::ColorEnable] = Control(0, 1, 1, 1);
    c[ControlId::WhiteBalance] = Control(2800, 6500, 10, 4600, true);
    c[ControlId::BacklightCompensation] = Control(0, 2, 1, 1);
    c[ControlId::Gain] = Control(0, 255, 1, 0);
    c[ControlId::PowerLineFrequency] = Control(0, 2, 1, 2);
    c[ControlId::ExposureMode] = Control(0, 1, 1, 1);
    c[ControlId::Exposure] = Control(-13, -1, 1, -5, true);
    // Controls this sensor lacks still get map entries, marked not present with an all-zero range.
    // The map thus holds all 19 ids that ControlName names.
    for (ControlId absent : {ControlId::Pan, ControlId::Tilt, ControlId::Roll, ControlId::Zoom,
                             ControlId::Iris, ControlId::Focus}) {
        ControlSpec none = Control(0, 0, 0, 0);
        none.present = false;
        c[absent] = none;
    }
    return c;
}

std::vector<FormatCapability> DefaultFormats() {
    return {{PixelFormat::YUY2, 640, 480},
            {PixelFormat::YUY2, 320, 240},
            {PixelFormat::MJPG, 640, 480},
            {PixelFormat::MJPG, 320, 240}};
}

// The switch names every enumerator and has no default case, so only a value outside them reaches
// "unknown".
const char* ControlName(ControlId id) {
    switch (id) {
        case ControlId::Brightness: return "brightness";
        case ControlId::Contrast: return "contrast";
        case ControlId::Hue: return "hue";
        case ControlId::Saturation: return "saturation";
        case ControlId::Sharpness: return "sharpness";
        case ControlId::Gamma: return "gamma";
        case ControlId::ColorEnable: return "color_enable";
        case ControlId::WhiteBalance: return "white_balance";
        case ControlId::BacklightCompensation: return "backlight_compensation";
        case ControlId::Gain: return "gain";
        case ControlId::PowerLineFrequency: return "power_line_frequency";
        case ControlId::ExposureMode: return "exposure_mode";
        case ControlId::Exposure: return "exposure";
        case ControlId::Pan: return "pan";
        case ControlId::Tilt: return "tilt";
        case ControlId::Roll: return "roll";
        case ControlId::Zoom: return "zoom";
        case ControlId::Iris: return "iris";
        case ControlId::Focus: return "focus";
    }
    return "unknown";
}

}  // namespace zp::sim
