// Points, grids and point sets passed between the vision code, the workflows and the
// alignment drawing. Positions are float32; OpenCV's own small types carry them.
//
// Point validity, relied on everywhere a grid or point set is read:
//   valid        x > 0 and y > 0, both strictly
//   empty slot   (0, 0)
//   rejected     an outlier keeps its magnitude with the rejected coordinate negated
//   skipped      exactly (-1, -1): a dot the user skipped in manual alignment
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/types.hpp>

namespace zp {

// Inner corners of the alignment board: 7 x 5 on a landscape desktop, 5 x 7 on a portrait one.
inline constexpr int kMaxBoardPoints = 35;
// A grid holds one spare slot that is never used.
inline constexpr int kGridSlots = 36;

inline bool IsValidPoint(const cv::Point2f& p) { return p.x > 0.0f && p.y > 0.0f; }
inline bool IsSkippedPoint(const cv::Point2f& p) { return p.x == -1.0f && p.y == -1.0f; }
inline bool IsEmptyPoint(const cv::Point2f& p) { return p.x == 0.0f && p.y == 0.0f; }

// Chessboard corners: corner (column i, row j) sits at index i + j * boardColumns.
struct CornerGrid {
    std::array<cv::Point2f, kGridSlots> points{};
    int32_t count = 0;
};

// Touched dots of manual alignment.
struct DotGrid {
    CornerGrid grid;
    int32_t current = -1;     // index of the dot being asked for, -1 for none
    int32_t validCount = 0;   // points that are valid
    int32_t skippedCount = 0; // points that are exactly (-1, -1)
};

// Camera/plane pairs from which the camera model is built. Stored whole in the alignment
// record, so its encoded form (see settings/) is a file layout of 704 bytes.
struct PointSet {
    std::array<cv::Point2f, kMaxBoardPoints> camera{};
    std::array<cv::Point3f, kMaxBoardPoints> plane{};  // z is always 0
    int32_t count = 0;  // leading pairs in use, 0 ... 35
};

inline constexpr std::size_t kPointSetEncodedSize = 704;

}  // namespace zp
