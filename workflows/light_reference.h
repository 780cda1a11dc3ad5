// Points near the screen's corners whose brightness tracking watches: when the room's light
// rises there, the spot threshold no longer fits and gain finding must run again.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace zp {

struct LightReference {
    int32_t x = 0;
    int32_t y = 0;
    int32_t baseline = 0;  // cross sum when tracking started
    int32_t current = 0;   // cross sum at the last test
};

// Right and bottom exclusive.
struct EdgeRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool Contains(cv::Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    cv::Rect ToRect() const { return {left, top, right - left, bottom - top}; }
};

struct LightReferences {
    std::array<LightReference, 4> points{};
    int32_t count = 0;
    int32_t frameCounter = 0;
};

inline constexpr int32_t kMinLightReferences = 3;
inline constexpr int32_t kChangedReferencesForNewGain = 2;

// Candidates just outside the screen's corners (border points 0, 4, 12, 8), each kept when it
// lies inside the search bounds. None when either light parameter is not positive.
void PlaceLightReferences(LightReferences& refs, const std::array<cv::Point, 16>& border, const EdgeRect& bounds,
                          int32_t spyVariance, int32_t spyInterval);

void TakeLightBaselines(LightReferences& refs, const cv::Mat& colour, int channel);

bool LightTestActive(const LightReferences& refs, int32_t spyVariance, int32_t spyInterval);

// Counts the frame; on every spyInterval + 1st one reads the references again. True when two
// or more got brighter by more than 5 x spyVariance in their cross sums.
bool LightChanged(LightReferences& refs, const cv::Mat& colour, int channel, int32_t spyVariance,
                  int32_t spyInterval);

}  // namespace zp
