// The sensor tuning of the workflows on the capture object.
#pragma once

#include "capture/sensor_capture.h"
#include "workflows/sensor_tuning.h"

namespace zp {

// Forwards each tuning call to the capture object it refers to. The capture object must outlive
// this wrapper. The range minimum is the capture's tuning start value.
class CaptureSensorTuning final : public SensorTuning {
public:
    explicit CaptureSensorTuning(SensorCapture& capture) : capture_(capture) {}
    bool ApplyStageSet(const StageSet& set) override { return capture_.ApplyStageSet(set); }
    bool TuningIsExposure() const override { return capture_.TuningIsExposure(); }
    int32_t TuningCurrentValue() const override { return capture_.TuningCurrentValue(); }
    bool SetTuningValue(int32_t value) override { return capture_.SetTuningValue(value); }
    int32_t TuningRangeMinimum() const override { return capture_.TuningStartValue(); }
    void SetAutoExposure(bool on) override { capture_.SetAutoExposure(on); }

private:
    SensorCapture& capture_;
};

}  // namespace zp
