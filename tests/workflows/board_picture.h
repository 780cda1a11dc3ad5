// A chessboard of 8 x 6 cells (7 x 5 inner corners) as a camera sees it, for the alignment's
// corner tests: drawn finely, blurred like a lens and averaged down to camera pixels, so that
// edges carry their sub-pixel position in their grey levels.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace zp::test {

inline constexpr int kSuper = 16;      // drawing resolution per camera pixel and axis
inline constexpr uint8_t kBlack = 35;  // the black and white levels the references hold
inline constexpr uint8_t kWhite = 210;

struct BoardPicture {
    cv::Point2d origin;  // the board's top-left node, in camera pixels (pixel i covers [i, i + 1))
    double cell = 30.0;
    double turnDegrees = 0.0;
};

inline cv::Point2d Node(const BoardPicture& b, int i, int j) {
    const double a = b.turnDegrees * CV_PI / 180.0;
    const double x = i * b.cell;
    const double y = j * b.cell;
    return b.origin + cv::Point2d(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
}

// An 8 x 6 cell board (7 x 5 inner corners) drawn finely, blurred like a lens and averaged down
// to camera pixels, so that edges carry their sub-pixel position in their grey levels.
inline cv::Mat DrawBoard(const BoardPicture& b, cv::Size frame) {
    cv::Mat fine(frame.height * kSuper, frame.width * kSuper, CV_8UC1, cv::Scalar(kWhite));
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 8; ++i) {
            if ((i + j) % 2 != 0) continue;
            std::vector<cv::Point> cell;
            for (cv::Point2d p : {Node(b, i, j), Node(b, i + 1, j), Node(b, i + 1, j + 1), Node(b, i, j + 1)}) {
                cell.emplace_back(static_cast<int>(std::lround(p.x * kSuper)),
                                  static_cast<int>(std::lround(p.y * kSuper)));
            }
            cv::fillConvexPoly(fine, cell, cv::Scalar(kBlack), cv::LINE_AA);
        }
    }
    cv::GaussianBlur(fine, fine, cv::Size(), 0.5 * kSuper);
    cv::Mat small;
    cv::resize(fine, small, frame, 0, 0, cv::INTER_AREA);
    return small;
}

}  // namespace zp::test
