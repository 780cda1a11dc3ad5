/*
 * Computes the alignment board's grid from a desktop spec and draws it. LayoutBoard sizes the
 * cells to fill the margin-reduced work area below a band of window chrome, applies the percentage
 * overrides and centres the board. InnerCorners and DrawBoardPicture both take node positions from
 * BoardLayout::Node, so the listed corners fall exactly on the picture's cell edges.
 */
#include "sim/board_layout.h"

#include <opencv2/imgproc.hpp>

namespace zp::sim {

std::vector<cv::Point2d> BoardLayout::InnerCorners() const {
    std::vector<cv::Point2d> corners;
    // Corners are nodes 1 to columns by 1 to rows, which leaves out the board's outer edge at node
    // 0 and node columns + 1.
    for (int n = 0; n < rows; ++n) {
        for (int m = 0; m < columns; ++m) {
            corners.push_back(Node(m + 1, n + 1));
        }
    }
    return corners;
}

BoardLayout LayoutBoard(const DesktopSpec& desktop) {
    BoardLayout b;
    // A portrait desktop turns the board to 5 by 7 inner corners.
    if (desktop.width < desktop.height) {
        b.columns = 5;
        b.rows = 7;
    }
    const cv::Rect w = desktop.EffectiveWorkArea();
    const DesktopMetrics& m = desktop.metrics;
    const auto& values = desktop.boardLayout;  // x %, y %, width %, height %, spare
    // The work area less a 10-pixel margin, and below the band of caption, menu and two text
    // lines.
    const int aLeft = w.x + 10;
    const int aRight = w.x + w.width - 10;
    const int aTop = w.y + 10;
    const int aBottom = w.y + w.height - 10;
    const int top = aTop + m.menuHeight + 2 * m.lineHeight + m.captionHeight + m.borderWidth + 6;
    const int bottom = aBottom - 2 * m.captionHeight;
    // Inner corners plus one cells span each axis. A 1920-wide work area leaves 1900 pixels, and
    // 1900 / 8 gives cells 237 pixels wide.
    b.cellWidth = (aRight - aLeft) / (b.columns + 1);
    b.cellHeight = (bottom - top) / (b.rows + 1);
    // Width or height percentages outside 1 to 150 are ignored, and the fitted size stands.
    if (values[2] > 0 && values[2] <= 150) b.cellWidth = values[2] * b.cellWidth / 100;
    if (values[3] > 0 && values[3] <= 150) b.cellHeight = values[3] * b.cellHeight / 100;
    const int boardWidth = (b.columns + 1) * b.cellWidth;
    const int boardHeight = (b.rows + 1) * b.cellHeight;
    b.left = (aRight + aLeft) / 2 - boardWidth / 2;
    b.top = (bottom + top) / 2 - boardHeight / 2;
    // Offsets are percentages of the full work area, not of the margin-reduced one, and they may
    // be negative.
    if (values[0] != 0) b.left += values[0] * w.width / 100;
    if (values[1] != 0) b.top += values[1] * w.height / 100;
    return b;
}

cv::Mat DrawBoardPicture(const DesktopSpec& desktop) {
    cv::Mat picture(desktop.height, desktop.width, CV_8UC3, cv::Scalar(255, 255, 255));
    BoardLayout b = LayoutBoard(desktop);
    for (int j = 0; j <= b.rows; ++j) {
        for (int i = 0; i <= b.columns; ++i) {
            // Cells with an even i + j stay white.
            if ((i + j) % 2 == 0) continue;
            cv::Point2d a = b.Node(i, j);
            cv::Point2d c = b.Node(i + 1, j + 1);
            // Pixels a.x ... c.x - 1, so the cell's edges lie exactly on the nodes.
            cv::rectangle(picture, cv::Point(static_cast<int>(a.x), static_cast<int>(a.y)),
                          cv::Point(static_cast<int>(c.x) - 1, static_cast<int>(c.y) - 1),
                          cv::Scalar(0, 0, 0), cv::FILLED);
        }
    }
    return picture;
}

}  // namespace zp::sim
