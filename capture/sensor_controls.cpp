// The sensor's image properties, camera controls and vendor extension unit.
#include "capture/sensor_capture.h"

#include <algorithm>

#include "capture/exposure_limit.h"

namespace zp {

namespace {

// The extension unit's controls 0 and 1 sit at UVC selectors 1 and 2 (selector 0 is reserved).
uint8_t ExtensionSelector(int32_t id) { return static_cast<uint8_t>(id + 1); }

// ApplySensorInit writes 1 to the constant; the frequency control takes the code FrequencyCode
// gives.
constexpr int32_t kExtensionConstant = 0;
constexpr int32_t kExtensionFrequency = 1;

// Power-line frequency in hertz to the unit's code; codes and other numbers pass unchanged.
int32_t FrequencyCode(int32_t hertzOrCode) {
    // Example: 50 gives 1 and 60 gives 2; 0, 1 and 2 are already codes and come back as they are,
    // as does any other number such as 55.
    if (hertzOrCode == 50) {
        return 1;
    }
    if (hertzOrCode == 60) {
        return 2;
    }
    return hertzOrCode;
}

// Rebuilds a table from the device. Every entry is reset first, so without a device all entries
// end invalid. An entry becomes valid once its range query succeeds, even when reading its current
// value fails (current then stays as Table{} left it). ids[i] is the backend control for table
// index i.
template <typename Table, typename Ids>
void ReadTable(VideoDevice* device, Table& table, const Ids& ids) {
    table = Table{};
    if (device == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        ControlEntry& entry = table[i];
        entry.id = static_cast<int32_t>(i);
        entry.valid = 0;
        ControlRange range;
        if (!device->QueryControl(ids[i], range)) {
            continue;
        }
        entry.minimum = range.minimum;
        entry.maximum = range.maximum;
        entry.step = range.step;
        entry.defaultValue = range.defaultValue;
        int32_t current = 0;
        if (device->GetControl(ids[i], current)) {
            entry.current = current;
        }
        entry.valid = 1;
    }
}

// The clamping rule: a value inside the range is taken; outside, the bound it passes is, unless
// that bound is the current value already (then nothing is written).
bool ClampInto(ControlEntry& entry, int32_t value) {
    if (entry.valid == 0) {
        return false;
    }
    if (value >= entry.minimum && value <= entry.maximum) {
        entry.current = value;
        return true;
    }
    // Example: range 0..255 with current 255 and value 300 gives bound 255, equal to current, so
    // false and nothing is written; with current 100 the entry becomes 255 and true. The table is
    // updated before any device write.
    const int32_t bound = value < entry.minimum ? entry.minimum : entry.maximum;
    if (bound == entry.current) {
        return false;
    }
    entry.current = bound;
    return true;
}

}  // namespace

// Clearing gainRaised_ means a later WriteGainForExposure with no stops lost writes no gain.
void SensorCapture::ReadControlRanges() {
    gainRaised_ = false;
    ReadTable(device_.get(), imageTable_, kImagePropertyControls);
    ReadTable(device_.get(), cameraTable_, kCameraControlControls);
}

// Each valid entry's current value comes from the read-back after the write, so it holds what the
// camera reports; when that read fails, current is left as it was.
void SensorCapture::ResetControls(bool includeCameraControls) {
    if (!device_) {
        return;
    }
    for (std::size_t i = 0; i < imageTable_.size(); ++i) {
        ControlEntry& entry = imageTable_[i];
        if (entry.valid == 0) {
            continue;
        }
        device_->SetControl(kImagePropertyControls[i], entry.minimum);
        int32_t value = 0;
        if (device_->GetControl(kImagePropertyControls[i], value)) {
            entry.current = value;
        }
    }
    if (!includeCameraControls) {
        return;
    }
    for (std::size_t i = 0; i < cameraTable_.size(); ++i) {
        ControlEntry& entry = cameraTable_[i];
        if (entry.valid == 0) {
            continue;
        }
        // Mode 0 (manual) goes first, so the default exposure is written while the camera is not
        // choosing the exposure itself.
        if (i == kExposure) {
            device_->SetControl(ControlId::ExposureMode, 0);
        }
        device_->SetControl(kCameraControlControls[i], entry.defaultValue);
        int32_t value = 0;
        if (device_->GetControl(kCameraControlControls[i], value)) {
            entry.current = value;
        }
    }
}

// False for an id out of range, an invalid entry, a clamp that changes nothing, or no device.
// ClampInto has already moved the table when only the device is missing.
bool SensorCapture::SetImageProperty(int32_t id, int32_t value) {
    if (id < 0 || id >= kImagePropertyCount) {
        return false;
    }
    ControlEntry& entry = imageTable_[static_cast<std::size_t>(id)];
    if (!ClampInto(entry, value) || !device_) {
        return false;
    }
    const ControlId control = kImagePropertyControls[static_cast<std::size_t>(id)];
    device_->SetControl(control, entry.current);
    if (id == kGain) {
        // A new gain under an exposure cut short to the frame period is raised as well.
        gainRaised_ = false;
        const ControlEntry& exposure = cameraTable_[kExposure];
        // The plain gain has just been written and gainRaised_ cleared, so only lost stops cause a
        // second write. Example: exposure 5 where LongestExposureFor gives 3 loses 2 stops, and
        // the camera gets the gain raised for 2.
        if (exposure.valid != 0) WriteGainForExposure(exposure.current - LongestExposureFor(FrameRate()));
    }
    int32_t readBack = 0;  // the read-back only tells whether the device answers
    return device_->GetControl(control, readBack);
}

bool SensorCapture::SetCameraControl(int32_t id, int32_t value) {
    if (id < 0 || id >= kCameraControlCount) {
        return false;
    }
    ControlEntry& entry = cameraTable_[static_cast<std::size_t>(id)];
    if (!ClampInto(entry, value) || !device_) {
        return false;
    }
    const ControlId control = kCameraControlControls[static_cast<std::size_t>(id)];
    if (id == kExposure) {
        // The table keeps the exposure the program asked for; the camera gets one that fits the
        // frame period, the rest made up by gain.
        const int32_t written = ExposureWithinFramePeriod(entry.current);
        // While an alignment runs the exposure is left to the camera.
        if (AutoExposure() != 0) {
            device_->SetControl(control, written);
            device_->SetControl(ControlId::ExposureMode, 1);
        } else {
            device_->SetControl(ControlId::ExposureMode, 0);
            device_->SetControl(control, written);
        }
    } else {
        device_->SetControl(control, entry.current);
    }
    int32_t readBack = 0;
    return device_->GetControl(control, readBack);
}

// Bit 1 of modeFlags reports automatic exposure, and only for the exposure control when its mode
// can be read; otherwise modeFlags is 0.
bool SensorCapture::GetCameraControlDirect(int32_t id, int32_t& value, int32_t& modeFlags) {
    if (!channelOpen_ || !device_ || id < 0 || id >= kCameraControlCount) {
        return false;
    }
    const ControlId control = kCameraControlControls[static_cast<std::size_t>(id)];
    if (!device_->GetControl(control, value)) {
        return false;
    }
    modeFlags = 0;
    int32_t mode = 0;
    if (id == kExposure && device_->GetControl(ControlId::ExposureMode, mode)) {
        modeFlags = mode != 0 ? 1 : 0;
    }
    return true;
}

// In the exposure cases the answer is that of the last write: the mode write in auto, the value
// write in manual.
bool SensorCapture::SetCameraControlDirect(int32_t id, int32_t value, int32_t modeFlags) {
    if (!channelOpen_ || !device_ || id < 0 || id >= kCameraControlCount) {
        return false;
    }
    const ControlId control = kCameraControlControls[static_cast<std::size_t>(id)];
    if (id != kExposure) {
        return device_->SetControl(control, value);
    }
    if ((modeFlags & 1) != 0) {
        device_->SetControl(control, value);  // may be refused while the camera decides itself
        return device_->SetControl(ControlId::ExposureMode, 1);
    }
    // A camera without an exposure mode is always manual.
    device_->SetControl(ControlId::ExposureMode, 0);
    return device_->SetControl(control, value);
}

bool SensorCapture::GetExtensionControl(int32_t id, int32_t& value, uint32_t& capabilities) {
    if (!channelOpen_ || !device_) {
        return false;
    }
    return device_->GetExtensionControl(ExtensionSelector(id), value, capabilities);
}

bool SensorCapture::SetExtensionControl(int32_t id, int32_t value) {
    if (!channelOpen_ || !device_) {
        return false;
    }
    return device_->SetExtensionControl(ExtensionSelector(id), value);
}

// The flag is cleared even without a device, so every direct call fails until the channel is open
// again.
void SensorCapture::CloseControlChannel() {
    if (channelOpen_ && device_) {
        device_->CloseControlChannel();
    }
    channelOpen_ = false;
}

// Example: asked 8 with a longest exposure of 5 writes 5 and makes up 3 stops by gain; asked 4
// writes 4 with 0 stops, which only gives back a gain raised earlier.
int32_t SensorCapture::ExposureWithinFramePeriod(int32_t asked) {
    const int32_t written = std::min(asked, LongestExposureFor(FrameRate()));
    WriteGainForExposure(asked - written);
    return written;
}

// gainRaised_ records whether the camera's gain differs from the table's, so a raise is undone
// once, by writing GainForShorterExposure with no positive stops lost.
void SensorCapture::WriteGainForExposure(int32_t stopsLost) {
    const ControlEntry& gain = imageTable_[kGain];
    if (gain.valid == 0 || !device_) return;
    if (stopsLost <= 0 && !gainRaised_) return;  // nothing to make up, nothing to give back
    // The table keeps the gain the program set; the camera gets it raised.
    device_->SetControl(ControlId::Gain, GainForShorterExposure(gain.current, stopsLost, gain));
    gainRaised_ = stopsLost > 0;
}

// The table path is tried first. The direct path needs the open channel and is probed by a read
// before the write. The table then keeps the asked value unclamped while the camera gets it cut to
// the frame period.
bool SensorCapture::SetExposure(int32_t value) {
    if (SetCameraControl(kExposure, value)) {
        return true;
    }
    // The direct path takes the value as it is, short of the frame period.
    int32_t current = 0;
    int32_t mode = 0;
    if (!GetCameraControlDirect(kExposure, current, mode)) {
        return false;
    }
    if (!SetCameraControlDirect(kExposure, ExposureWithinFramePeriod(value), 0)) {
        return false;
    }
    cameraTable_[kExposure].current = value;
    return true;
}

// The exposure read acts as a probe: without the open channel or a readable exposure, no mode is
// written.
bool SensorCapture::SetExposureMode(bool automatic) {
    int32_t value = 0;
    int32_t mode = 0;
    if (!GetCameraControlDirect(kExposure, value, mode) || !device_) {
        return false;
    }
    return device_->SetControl(ControlId::ExposureMode, automatic ? 1 : 0);
}

// The unit is read first, so the constant is only written to a camera whose unit answers.
bool SensorCapture::SetExtensionConstant(int32_t value) {
    int32_t current = 0;
    uint32_t capabilities = 0;
    if (!GetExtensionControl(kExtensionConstant, current, capabilities)) {
        return false;
    }
    return SetExtensionControl(kExtensionConstant, value);
}

// The standard control is used only when the unit cannot be read; codes outside 0..2 are then not
// written.
bool SensorCapture::SetPowerLineFrequency(int32_t hertzOrCode) {
    const int32_t code = FrequencyCode(hertzOrCode);
    int32_t current = 0;
    uint32_t capabilities = 0;
    if (GetExtensionControl(kExtensionFrequency, current, capabilities)) {
        return SetExtensionControl(kExtensionFrequency, code);
    }
    // A camera without the vendor's unit: the standard anti-flicker control (0 off, 1 50 Hz,
    // 2 60 Hz) where the driver offers it.
    return device_ && code >= 0 && code <= 2 && device_->SetControl(ControlId::PowerLineFrequency, code);
}

// Manual exposure and the vendor settings come before the image properties. Only the gain's result
// is returned; the earlier results are not checked.
bool SensorCapture::ApplySensorInit(const ParamRecord& record) {
    SetExposureMode(false);
    SetExtensionConstant(1);
    SetPowerLineFrequency(record.frequency);
    SetImageProperty(kColorEnable, record.colorEnabled);
    SetImageProperty(kWhiteBalance, record.whiteBalance);
    SetImageProperty(kBacklightCompensation, record.backlightComp);
    return SetImageProperty(kGain, record.gain);
}

// Only the exposure's result is returned; it is written last, after the image properties.
bool SensorCapture::ApplyStageSet(const StageSet& set) {
    SetImageProperty(kBrightness, set.brightness);
    SetImageProperty(kGamma, set.gamma);
    SetImageProperty(kContrast, set.contrast);
    SetImageProperty(kHue, set.hue);
    SetImageProperty(kSaturation, set.saturation);
    SetImageProperty(kSharpness, set.sharpness);
    return SetExposure(set.exposureTime);
}

// Minimums are read whether or not an entry is valid, so an invalid entry gives what ReadTable's
// reset left. The three fields with no camera control are 0.
StageSet SensorCapture::RangeMinimums() const {
    StageSet minimums{};
    minimums.brightness = imageTable_[kBrightness].minimum;
    minimums.contrast = imageTable_[kContrast].minimum;
    minimums.hue = imageTable_[kHue].minimum;
    minimums.saturation = imageTable_[kSaturation].minimum;
    minimums.sharpness = imageTable_[kSharpness].minimum;
    minimums.gamma = imageTable_[kGamma].minimum;
    minimums.exposureTime = cameraTable_[kExposure].minimum;
    minimums.thresGap = 0;
    minimums.range = 0;
    minimums.channel = 0;
    return minimums;
}

// With a valid exposure entry the sweep starts at the exposure minimum, otherwise at the
// brightness minimum.
int32_t SensorCapture::TuningStartValue() const {
    const StageSet minimums = RangeMinimums();
    return TuningIsExposure() ? minimums.exposureTime : minimums.brightness;
}

int32_t SensorCapture::TuningCurrentValue() const {
    return TuningIsExposure() ? cameraTable_[kExposure].current : imageTable_[kBrightness].current;
}

bool SensorCapture::SetTuningValue(int32_t value) {
    return TuningIsExposure() ? SetExposure(value) : SetBrightness(value);
}

}  // namespace zp
