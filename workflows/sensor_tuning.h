// The sensor controls the workflows change: stage sets, the tuning control (exposure where the
// camera has it, else brightness) and the auto-exposure flag of the capture object.
#pragma once

#include <cstdint>

#include "settings/records.h"

namespace zp {

class SensorTuning {
public:
    virtual ~SensorTuning() = default;
    virtual bool ApplyStageSet(const StageSet& set) = 0;
    virtual bool TuningIsExposure() const = 0;
    virtual int32_t TuningCurrentValue() const = 0;
    // False when nothing was written.
    virtual bool SetTuningValue(int32_t value) = 0;
    virtual int32_t TuningRangeMinimum() const = 0;
    virtual void SetAutoExposure(bool on) = 0;
};

// The tuning control's value inside a stage set.
inline int32_t TuningValueOf(const StageSet& set, bool exposure) {
    return exposure ? set.exposureTime : set.brightness;
}
inline void SetTuningValueOf(StageSet& set, bool exposure, int32_t value) {
    (exposure ? set.exposureTime : set.brightness) = value;
}

}  // namespace zp
