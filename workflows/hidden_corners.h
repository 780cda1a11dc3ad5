// Corners the single-corner search lost where the camera sees the screen: something in front of
// the screen hides their cells. Where each of them lies is predicted from the corners found (a
// homography of the board's lattice), so that a later picture of the whole board fills them in
// by place, whatever order its finder reports them in.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

#include "vision/corner_grid.h"
#include "vision/geometry_types.h"

namespace zp {

struct HiddenCorner {
    int32_t index = 0;      // board index i + j x columns
    cv::Point2f predicted;  // camera pixels
};

struct HiddenCorners {
    std::vector<HiddenCorner> corners;
    float reach = 0.0f;  // how far from its prediction a found corner may lie to be taken
};

// The lost corners (invalid points among the first 35) of collected, an index-addressed grid,
// whose predicted place lies inside view (the screen's area in the camera picture) by at least
// half a cell, so that their four cells are in the picture. None when fewer than 8 corners
// were found or the found ones fit no homography.
HiddenCorners PredictHiddenCorners(const CornerGrid& collected, const BoardSize& board, const cv::Rect& view);

// A picture of the whole board (found's first count points, 35 of them, in the finder's order)
// put in collected's order: each corner takes the found point nearest its place (collected's
// point, or the prediction of a hidden one) within reach, no point twice. False, and collected
// unchanged, unless every corner of the board is placed so.
bool TakeWholeBoard(const CornerGrid& found, const HiddenCorners& hidden, const BoardSize& board, CornerGrid& collected);

// Each hidden corner still lost in collected takes the nearest of found's first count points
// within reach of its prediction; collected's count grows with each. Answers how many of the
// hidden corners are still lost.
int32_t FillHiddenCorners(const CornerGrid& found, const HiddenCorners& hidden, CornerGrid& collected);

}  // namespace zp
