// Whether a point of a picture is a true inner corner of a chessboard: two dark and two light
// cells crossing there, seen whole as far as the corner refinement looks. Where an occluder or
// the picture's edge cuts the cells, the point is a junction of three or two regions instead,
// and a corner refined there lands somewhere else than the board's corner.
#pragma once

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace zp {

// Reach of the refinement window around a corner (its half-size is 5 pixels).
inline constexpr float kCrossingReach = 5.f;

// Samples two rings around corner in grey (8-bit, 1 channel), the outer one of the given radius:
// on each, the intensity must change between dark and light exactly four times, opposite
// samples must be alike (a chessboard crossing is point-symmetric about its corner), and the
// light side must stand clearly above the dark side. False when a ring leaves the picture.
bool IsBoardCrossing(const cv::Mat& grey, cv::Point2f corner, float radius = kCrossingReach);

// Whether corner is a board crossing (IsBoardCrossing at radius) that refinement keeps in
// place: a corner whose crossing is point-symmetric about itself is its centre already; any
// other is refined as the alignment refines it (window half-size 5 x 5, at most 10 iterations
// or a shift below 0.01) and answers whether it stayed within maxShift pixels
// and the refined point is a board crossing (IsBoardCrossing at radius). False outside grey.
bool IsStableBoardCrossing(const cv::Mat& grey, cv::Point2f corner, float radius, float maxShift);

// The same for many corners at once (radii[i] for corners[i]), cheaper than one at a time.
std::vector<bool> AreStableBoardCrossings(const cv::Mat& grey, const std::vector<cv::Point2f>& corners,
                                          const std::vector<float>& radii, float maxShift);

}  // namespace zp
