/*
 * Builds the default stage tables that ParamRecord starts with. Entry 0 has its own values, and
 * each later entry k steps most settings up by k. Exposure and channel stay fixed while the range
 * shrinks.
 */
#include "settings/records.h"

namespace zp {

StageTable DefaultAlignStages() {
    StageTable stages{};
    stages[0] = {80, 110, 150, 140, 30, 60, -2, 100, 500, kChannelRed};
    // Range falls by 10 per entry: k = 1 gives 40 and k = 5 gives 0.
    for (int32_t k = 1; k < kStageSetCount; ++k) {
        stages[static_cast<std::size_t>(k)] = {80 + k, 110 + k,     150 + k,       140 + k, 30 + k,
                                               60 + k, -2,          100 + k,       50 - 10 * k,
                                               kChannelRed};
    }
    return stages;
}

StageTable DefaultThresholdStages() {
    StageTable stages{};
    stages[0] = {20, 120, 130, 140, 30, 50, -5, 100, 500, kChannelRed};
    // Only entries 1 ... 4 follow the pattern; entry 5 is set after the loop.
    for (int32_t k = 1; k <= 4; ++k) {
        stages[static_cast<std::size_t>(k)] = {20 + k, 120 + k,     130 + k,       140 + k, 30 + k,
                                               50 + k, -5,          100 + k,       50 - 10 * k,
                                               kChannelRed};
    }
    // The last entry does not follow the pattern of the others (its brightness is one lower).
    stages[5] = {24, 125, 135, 145, 35, 55, -5, 105, 0, kChannelRed};
    return stages;
}

}  // namespace zp
