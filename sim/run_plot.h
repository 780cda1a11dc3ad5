// The picture of a run: the screen's outline, the pen's true path and where the program put the
// pointer, at the desktop's proportions.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "sim/pen_path.h"
#include "sim/pointer_recorder.h"

namespace zp::sim {

cv::Mat DrawRunPlot(cv::Size desktop, const PenPath& path, double endSeconds,
                    const std::vector<PointerMove>& moves);
// False when the file could not be written.
bool WriteRunPlot(const std::string& file, cv::Size desktop, const PenPath& path, double endSeconds,
                  const std::vector<PointerMove>& moves);

}  // namespace zp::sim
