// Waiting for the sensor and the screen to settle between pattern and sensor changes: a count
// of frames to skip, or a one-shot timer for slow sensors. Never a sleep on the capture thread.
#pragma once

#include <cstdint>

#include "settings/records.h"
#include "workflows/sensor_tuning.h"
#include "workflows/workflow_host.h"

namespace zp {

inline constexpr int32_t kDefaultSettleFrames = 6;
inline constexpr int32_t kSettleFramesWithoutTimer = 30;
inline constexpr int32_t kSettleTimerFromMs = 100;

// After a pattern change: chbSkips frames when it is 1 ... 9, else 6.
void SettleFrames(WorkflowHost& host, const ParamRecord& param);

// After a sensor change: the range value of stage set 0 (threshold table in gain finding, the
// alignment table otherwise) counts frames below 100 and milliseconds from 100 on.
void SettleAfterSensorChange(WorkflowHost& host, const ParamRecord& param);

// Applies a stage set to the sensor, then waits for it.
void ApplyAlignmentStageSet(WorkflowHost& host, const ParamRecord& param, SensorTuning& sensor,
                            const StageSet& set);

// The gate every step except the first passes first: true when the step may do its work on
// this frame; otherwise the frame is used up by the wait.
bool PassSettleGate(WorkflowHost& host);

}  // namespace zp
