// Synthetic chessboard pictures with known corner positions, for testing the corner finder.
// No camera photographs are available to the tests, so "photo-like" pictures are made here:
// perspective, barrel distortion (cv::remap), vignetting, blur, noise and JPEG compression.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace zp::test {

struct BoardScene {
    int columns = 7;  // inner corners
    int rows = 5;
    cv::Size imageSize{320, 240};
    // Pose: board centre in the image, size of one cell in pixels, rotation in the image plane
    // and tilts that make the perspective (radians).
    cv::Point2f centre{160.f, 120.f};
    float cell = 30.f;
    float rotation = 0.f;
    float tiltX = 0.f;
    float tiltY = 0.f;
    float margin = 0.6f;         // white margin around the board, in cells
    uint8_t dark = 30;           // dark cells
    uint8_t light = 220;         // light cells and margin
    uint8_t surround = 90;       // beyond the margin
    // Part of the board hidden by a plain patch, in board cell coordinates (empty: none).
    cv::Rect2f hidden;
    uint8_t hiddenLevel = 220;
    // Photo effects, applied in this order.
    float distortion = 0.f;      // barrel k1 on coordinates normalised by the half diagonal
    float vignetting = 0.f;      // brightness loss at the corners, 0 ... 1
    float blurSigma = 0.f;
    float noiseSigma = 0.f;
    int jpegQuality = 0;         // 0: no compression
    uint64_t seed = 1;
};

struct RenderedBoard {
    cv::Mat image;                       // 8-bit grey
    std::vector<cv::Point2f> corners;    // true inner corners, row by row
    std::vector<bool> visible;           // corner not under the hidden patch and inside the image
};

RenderedBoard RenderBoard(const BoardScene& scene);

// Bright cells on a dark ground: the two diagonal cells that meet at one lit corner.
RenderedBoard RenderLitCorner(cv::Size imageSize, cv::Point2f corner, float cell, float rotation);

}  // namespace zp::test
