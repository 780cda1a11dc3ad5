// Which V4L2 control stands for each camera control, and which controls are kept as found.
#include "capture/v4l2/v4l2_controls.h"

namespace zp {

// The switch gives each control its V4L2 id. Only Hue, WhiteBalance and Focus carry an automatic
// control to switch off; for the rest autoCid stays 0. ColorEnable and Roll give none.
std::optional<ControlMapping> MappingOf(ControlId id) {
    switch (id) {
    case ControlId::Brightness: return ControlMapping{V4L2_CID_BRIGHTNESS, 0};
    case ControlId::Contrast: return ControlMapping{V4L2_CID_CONTRAST, 0};
    case ControlId::Hue: return ControlMapping{V4L2_CID_HUE, V4L2_CID_HUE_AUTO};
    case ControlId::Saturation: return ControlMapping{V4L2_CID_SATURATION, 0};
    case ControlId::Sharpness: return ControlMapping{V4L2_CID_SHARPNESS, 0};
    case ControlId::Gamma: return ControlMapping{V4L2_CID_GAMMA, 0};
    case ControlId::WhiteBalance: return ControlMapping{V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE};
    case ControlId::BacklightCompensation: return ControlMapping{V4L2_CID_BACKLIGHT_COMPENSATION, 0};
    case ControlId::Gain: return ControlMapping{V4L2_CID_GAIN, 0};
    case ControlId::PowerLineFrequency: return ControlMapping{V4L2_CID_POWER_LINE_FREQUENCY, 0};
    // The exposure mode is a control of its own, so Exposure carries no automatic control to
    // switch off.
    case ControlId::ExposureMode: return ControlMapping{V4L2_CID_EXPOSURE_AUTO, 0};
    case ControlId::Exposure: return ControlMapping{V4L2_CID_EXPOSURE_ABSOLUTE, 0};
    case ControlId::Pan: return ControlMapping{V4L2_CID_PAN_ABSOLUTE, 0};
    case ControlId::Tilt: return ControlMapping{V4L2_CID_TILT_ABSOLUTE, 0};
    case ControlId::Zoom: return ControlMapping{V4L2_CID_ZOOM_ABSOLUTE, 0};
    case ControlId::Iris: return ControlMapping{V4L2_CID_IRIS_ABSOLUTE, 0};
    case ControlId::Focus: return ControlMapping{V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO};
    case ControlId::ColorEnable:
    case ControlId::Roll: return std::nullopt;  // no V4L2 counterpart
    }
    // Reached only by a value outside the listed enumerators, such as an integer cast to
    // ControlId.
    return std::nullopt;
}

bool KeptAsFound(const v4l2_query_ext_ctrl& query) {
    // The class is taken from the control id's high bits; only user and camera controls pass.
    const uint32_t controlClass = V4L2_CTRL_ID2CLASS(query.id);
    if (controlClass != V4L2_CTRL_CLASS_USER && controlClass != V4L2_CTRL_CLASS_CAMERA) return false;
    // Any one of these flags rejects the control, because its value could not be both read now and
    // written back later.
    constexpr uint32_t kNotPlain = V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY |
                                   V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_VOLATILE;
    if ((query.flags & kNotPlain) != 0) return false;
    // Only simple value types pass; any other type, such as a button or a string, is left out.
    switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_BOOLEAN:
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: return true;
    default: return false;
    }
}

}  // namespace zp
