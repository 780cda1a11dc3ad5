// Stray bright pixels on the screen that the spot threshold had to exclude ("hot spots"), and
// how large a share of the screen they take.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace zp {

struct HotSpotList {
    int32_t count = 0;  // hot pixels that lie on the desktop
    cv::Rect rect;      // their bounding rectangle in camera pixels
    float ratio = 0.0f; // count over the screen's area in camera pixels
    // The screen quadrilateral had no area, so no ratio could be formed; counts as too many.
    bool degenerateScreen = false;
    bool Empty() const { return count == 0; }
};

inline constexpr int32_t kMinHotPixels = 4;

// Area of the quadrilateral p0 p1 p2 p3 (in order round it) from its sides and diagonals
// (Bretschneider). 0 for a degenerate one; never negative or NaN.
double QuadrilateralArea(cv::Point p0, cv::Point p1, cv::Point p2, cv::Point p3);

// Camera point to screen point, as tracking maps it before its correction.
using CameraToScreenFn = std::function<cv::Point2f(cv::Point2f)>;

// Counts the excluded pixels (threshold 255) inside roi whose screen point lies on the desktop.
// Fewer than 4, or a rectangle 1 pixel wide or high, give an empty list. screenCorners are the
// camera points of the screen's corners, clockwise from the top-left, for the ratio.
HotSpotList CollectHotSpots(const cv::Mat& threshold, cv::Rect roi, const CameraToScreenFn& toScreen,
                            cv::Size desktop, const std::array<cv::Point, 4>& screenCorners);

// Strictly more than hotSpotRatio percent of the screen is hot.
bool TooManyHotSpots(const HotSpotList& list, int32_t hotSpotRatioPercent);

}  // namespace zp
