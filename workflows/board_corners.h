// Finding the whole chessboard in the camera picture for auto alignment: against the black
// reference with one threshold per tile, or by a sweep over binarization ratios.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/mat.hpp>

#include "workflows/workflow_context.h"

namespace zp {

// Binarization ratios in the order they are tried, percent of the way from black to white.
inline constexpr std::array<int32_t, 8> kSweepRatios{50, 40, 60, 30, 70, 20, 80, 90};

enum class BoardSearch { Reference, Sweep };

// Fills st.align.workGrid and answers its count (at most 35). The sweep leaves in
// st.autoAlign.sweepLevel the ratio that found all 35 corners, 0 when none did. A whole board
// one of whose refined corners the grey picture does not show as a crossing (something stands
// in front of it) comes back without that corner.
int32_t FindBoardCorners(WorkflowContext& ctx, WorkflowState& st, BoardSearch mode);

// Keeps of the grid's first count points those that grey shows as board crossings (two dark
// and two light cells, point-symmetric, IsBoardCrossing); the others become (0, 0), the grid is
// compacted and its count answered.
int32_t KeepBoardCrossings(const cv::Mat& grey, CornerGrid& grid);

}  // namespace zp
