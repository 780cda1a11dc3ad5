// Bookkeeping of the dots touched in manual alignment.
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "vision/geometry_types.h"

namespace zp {

// Grid indices in the order the dots are asked for: columns 0, 3, 6 of rows 0, 2 and 4 of the
// 7 x 5 board (corners, edge middles and centre).
inline constexpr std::array<int, 9> kDotOrder{0, 3, 6, 14, 17, 20, 28, 31, 34};

void ResetDots(DotGrid& dots);

// Chooses the next dot to ask for after current, wrapping once so that a skipped dot is
// offered again after the others; -1 (and current -1) when every dot holds a valid point.
int NextDot(DotGrid& dots);

// True when point is valid and no valid dot lies closer than 10 pixels in both x and y.
bool IsFreeDotPosition(const DotGrid& dots, cv::Point2f point);

// Stores point at the current dot, or (-1, -1) when point is not valid (the dot is skipped).
// Returns 1; does nothing but return 0 when current is not a grid index.
int SetCurrentDot(DotGrid& dots, cv::Point2f point);

void RecountDots(DotGrid& dots);

}  // namespace zp
