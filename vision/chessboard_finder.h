// Finds the inner corners of a chessboard in a grey image. Unlike a whole-pattern finder it
// also hands back the corners of a partly visible board: alignment reads partial counts
// (brightness sweep, quadrant vote, one lit corner at a time).
//
// Dark cells are found as quadrilaterals of an adaptively thresholded, dilated image; two
// cells that touch at a vertex make one inner corner; the cells are put on a common lattice
// through those links and the corners are read off it row by row. Every corner is a true
// crossing of two dark and two light cells: cells cut by an occluder or the picture's edge give
// no vertices of their own, and each corner is checked on the picture itself (IsBoardCrossing,
// after a refinement that must keep it in place). A partly hidden board gives fewer corners.
#pragma once

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "vision/frame_record.h"
#include "vision/geometry_types.h"

namespace zp {

// Finds up to columns x rows inner corners in grey (8-bit, 1 channel). Whole boards come back
// row by row, columns corners to a row, each row running the same way. A partial board comes
// back in the same order with the missing corners left out. When more of a board is visible
// than asked for, the columns x rows window holding the most corners is returned.
// Bright cells on a dark ground are found too (a lit corner seen without inversion).
std::vector<cv::Point2f> FindChessboardCorners(const cv::Mat& grey, int columns, int rows);

// Runs the finder on record.work and writes the corners into grid.points (compacted to the
// front, the rest zero) and their number into grid.count, at most 35. Returns grid.count.
// A pattern size below 1 x 1, an empty or non-grey work image give 0. The count preset by the
// caller is not read.
int FindChessboard(const FrameRecord& record, int columns, int rows, CornerGrid& grid);

// Refines the first count points of grid in place on image: window half-size 5 x 5, no zero
// zone, at most 10 iterations or a shift below 0.01. Points that are not valid or lie outside
// the image are left alone.
void RefineCorners(const cv::Mat& image, CornerGrid& grid);

}  // namespace zp
