// Chessboard pictures with things in front of the board, made with OpenCV alone: a board
// drawn flat, warped into the picture by a homography (warpPerspective, supersampled), flat
// occluder polygons painted over it, then blur and noise. The true corners come from
// perspectiveTransform of the board's own corner positions, never from the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace zp::test {

struct Occluder {
    std::vector<cv::Point2f> polygon;  // picture pixels (pixel centres at integers)
    uint8_t level = 128;
};

struct OccludedScene {
    int columns = 7;  // inner corners
    int rows = 5;
    cv::Size imageSize{320, 240};
    // Where the board's outer corners land in the picture: top left, top right, bottom right,
    // bottom left of the (columns + 1) x (rows + 1) cells.
    std::array<cv::Point2f, 4> outline{};
    float margin = 0.6f;  // white margin around the board, in cells
    uint8_t dark = 30;
    uint8_t light = 220;
    uint8_t surround = 90;
    std::vector<Occluder> occluders;
    float blurSigma = 0.f;
    float noiseSigma = 0.f;
    uint64_t seed = 1;
};

struct OccludedBoard {
    cv::Mat image;                     // 8-bit grey
    std::vector<cv::Point2f> corners;  // true inner corners, row by row
    // Corner inside the picture and farther than the refinement's reach (6 pixels) from every
    // occluder and from the picture's edge: a corner the finder can see whole.
    std::vector<bool> clear;
    // Corner under an occluder or outside the picture.
    std::vector<bool> hidden;
};

OccludedBoard RenderOccludedBoard(const OccludedScene& scene);

// An outline: the board centred at centre, cell pixels wide, turned by rotationDeg, with the
// far side (top) shrunk by keystone (0: none, 0.1: the top row 10 % narrower).
std::array<cv::Point2f, 4> BoardOutline(int columns, int rows, cv::Point2f centre, float cell, float rotationDeg,
                                        float keystone);

// A standing person seen from the front: a head and a body with shoulders, feet at the
// picture's bottom edge (may reach past it), height pixels tall.
std::vector<cv::Point2f> PersonPolygon(cv::Point2f feet, float height);

}  // namespace zp::test
