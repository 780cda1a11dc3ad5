/*
 * Two waits share the host's counters. SettleCountdown counts frames down, and SettleWaiting is 1
 * while a timer runs. PassSettleGate reads both on each frame and lets a step through only when
 * neither is holding it.
 */
#include "workflows/settle.h"

#include <algorithm>

namespace zp {

void SettleFrames(WorkflowHost& host, const ParamRecord& param) {
    const int32_t skips = param.chbSkips;
    // For example, chbSkips 0 or 12 gives 6 frames.
    host.SettleCountdown() = (skips >= 1 && skips <= 9) ? skips : kDefaultSettleFrames;
    host.SettleWaiting() = 0;
}

void SettleAfterSensorChange(WorkflowHost& host, const ParamRecord& param) {
    const bool gain = host.Modes().mode.Load() == ModeFindGain;
    const int32_t d = gain ? param.thresholdStages[0].range : param.alignStages[0].range;
    // A range of 40 skips 40 frames, and 250 starts a 250 ms timer. A negative range counts as 0
    // frames.
    if (d < kSettleTimerFromMs) {
        host.StopSettleTimer();
        host.SettleWaiting() = 0;
        host.SettleCountdown() = std::max(d, 0);
        return;
    }
    // A second sensor change while the timer runs does not restart it.
    if (host.SettleWaiting().Load() != 0) return;  // the timer already runs
    if (host.StartSettleTimer(static_cast<uint32_t>(d))) {
        host.SettleWaiting() = 1;
    } else {
        // If the timer could not be started, a fixed 30 frames are skipped instead.
        host.SettleCountdown() = kSettleFramesWithoutTimer;
        host.SettleWaiting() = 0;
    }
}

void ApplyAlignmentStageSet(WorkflowHost& host, const ParamRecord& param, SensorTuning& sensor,
                            const StageSet& set) {
    sensor.ApplyStageSet(set);
    SettleAfterSensorChange(host, param);
}

bool PassSettleGate(WorkflowHost& host) {
    if (host.SettleWaiting().Load() != 0) return false;
    const int32_t countdown = host.SettleCountdown().Load();
    // A countdown of 3 uses up three frames, and the fourth passes.
    if (countdown > 0) {
        host.SettleCountdown() = countdown - 1;
        return false;
    }
    // A negative count is reset to 0, and the step passes on this frame.
    if (countdown < 0) host.SettleCountdown() = 0;
    return true;
}

}  // namespace zp
