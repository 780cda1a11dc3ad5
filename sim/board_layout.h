// Where the alignment board's inner corners lie on a scenario's desktop, worked out from the
// desktop's work area and metrics as the alignment screens lay the board out. Kept separate from
// the program's own layout code so that each can check the other.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "sim/scenario.h"

namespace zp::sim {

struct BoardLayout {
    int columns = 7;  // inner corners across
    int rows = 5;     // inner corners down
    int cellWidth = 0;
    int cellHeight = 0;
    int left = 0;     // screen position of node (0, 0)
    int top = 0;

    cv::Point2d Node(int i, int j) const {
        return {static_cast<double>(left + i * cellWidth), static_cast<double>(top + j * cellHeight)};
    }
    // Inner corner (m, n) at index m + n * columns.
    std::vector<cv::Point2d> InnerCorners() const;
};

BoardLayout LayoutBoard(const DesktopSpec& desktop);

// The chessboard picture of the alignment screen: white, with the cells (i, j) whose i + j is
// odd in black, at the desktop size.
cv::Mat DrawBoardPicture(const DesktopSpec& desktop);

}  // namespace zp::sim
