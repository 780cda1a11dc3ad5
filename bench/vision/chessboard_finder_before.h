// The corner finder as it was before it checked each corner on the picture, for side-by-side
// timing.
#pragma once

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace zp::before {

std::vector<cv::Point2f> FindChessboardCorners(const cv::Mat& grey, int columns, int rows);

}  // namespace zp::before
