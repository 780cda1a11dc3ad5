// The sensor's image properties and camera controls with the ranges read from the device.
#pragma once

#include <array>
#include <cstdint>

#include "capture/device_backend.h"

namespace zp {

// One control's range and state as read from the device.
struct ControlEntry {
    int32_t id = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    int32_t step = 0;
    int32_t current = 0;
    // Stays 0 when the device lacks the control or its range could not be read.
    int32_t valid = 0;  // 1 once the range could be read
};

// These counts size the tables and the maps below and must match the number of entries in each
// enum.
inline constexpr int kImagePropertyCount = 10;
inline constexpr int kCameraControlCount = 7;

using ImagePropertyTable = std::array<ControlEntry, kImagePropertyCount>;
using CameraControlTable = std::array<ControlEntry, kCameraControlCount>;

// Image property ids 0-9.
enum ImageProperty : int32_t {
    kBrightness = 0,
    kContrast = 1,
    kHue = 2,
    kSaturation = 3,
    kSharpness = 4,
    kGamma = 5,
    kColorEnable = 6,
    kWhiteBalance = 7,
    kBacklightCompensation = 8,
    kGain = 9,
};

// Camera control ids 0-6.
enum CameraControl : int32_t {
    kPan = 0,
    kTilt = 1,
    kRoll = 2,
    kZoom = 3,
    kExposure = 4,
    kIris = 5,
    kFocus = 6,
};

// Maps an ImageProperty index to its backend ControlId, so the order must follow the enum:
// kImagePropertyControls[kGain] is ControlId::Gain.
inline constexpr std::array<ControlId, kImagePropertyCount> kImagePropertyControls = {
    ControlId::Brightness, ControlId::Contrast,     ControlId::Hue,
    ControlId::Saturation, ControlId::Sharpness,    ControlId::Gamma,
    ControlId::ColorEnable, ControlId::WhiteBalance, ControlId::BacklightCompensation,
    ControlId::Gain};

// The same for CameraControl: kCameraControlControls[kExposure] is ControlId::Exposure, whose
// values the backend gives in log2 seconds.
inline constexpr std::array<ControlId, kCameraControlCount> kCameraControlControls = {
    ControlId::Pan, ControlId::Tilt, ControlId::Roll, ControlId::Zoom,
    ControlId::Exposure, ControlId::Iris, ControlId::Focus};

}  // namespace zp
