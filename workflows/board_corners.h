// Finding the whole chessboard in the camera picture for auto alignment: against the black
// reference with one threshold per tile, or by a sweep over binarization ratios.
#pragma once

#include <array>
#include <cstdint>

#include "workflows/workflow_context.h"

namespace zp {

// Binarization ratios in the order they are tried, percent of the way from black to white.
inline constexpr std::array<int32_t, 8> kSweepRatios{50, 40, 60, 30, 70, 20, 80, 90};

enum class BoardSearch { Reference, Sweep };

// Fills st.align.workGrid and answers its count (at most 35). The sweep leaves in
// st.autoAlign.sweepLevel the ratio that found all 35 corners, 0 when none did.
int32_t FindBoardCorners(WorkflowContext& ctx, WorkflowState& st, BoardSearch mode);

}  // namespace zp
