// The modes of the application and the workflow step numbers, shared by the main thread (mode
// switches) and the capture thread (workflow steps).
#pragma once

#include <cstdint>

#include "workflows/shared_int.h"

namespace zp {

enum Mode : int32_t {
    ModeNoSensor = 0,
    ModeStarting = 1,
    ModeSensorReady = 2,
    ModeInitialized = 3,
    ModeIdle = 4,
    ModeAutoAlign = 5,
    ModeManualAlign = 6,
    ModeFindGain = 7,
    ModeTrack = 8,
};

// A switch request that stands for the user's default alignment (auto or manual).
inline constexpr int32_t DefaultAlignment = 11;
inline constexpr int32_t kModeCount = 9;

struct ModeState {
    SharedInt32 mode{ModeNoSensor};
    SharedInt32 autoStep{0};    // 1 waits for the user; 1-7 are the auto alignment's steps
    SharedInt32 gainStep{0};    // 1-3 are the active steps of gain finding
    SharedInt32 manualStep{0};  // 1, 5 and 8 wait for the user
    SharedInt32 aligned{0};     // a usable alignment exists for this run
    SharedInt32 gainFound{0};   // gain finding succeeded since the start

    // Every reset clears the steps and keeps aligned and gainFound. The mode is written last so
    // that the capture thread never sees the new mode with the old steps.
    void ResetToNoSensor() { Reset(ModeNoSensor); }
    void ResetToIdle() { Reset(ModeIdle); }
    void ResetToAutoAlign() { Reset(ModeAutoAlign, 1); }
    void ResetToManualAlign() { Reset(ModeManualAlign); }
    void ResetToGainFinding() { Reset(ModeFindGain); }
    void ResetToTracking() { Reset(ModeTrack); }

private:
    void Reset(int32_t newMode, int32_t newAutoStep = 0) {
        autoStep = newAutoStep;
        gainStep = 0;
        manualStep = 0;
        mode = newMode;
    }
};

}  // namespace zp
