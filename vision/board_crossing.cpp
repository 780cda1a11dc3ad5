#include "vision/board_crossing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace zp {

namespace {

constexpr int kRingSamples = 20;
constexpr int kHalf = kRingSamples / 2;
// Light and dark sides this close are no board (8-bit steps).
constexpr float kMinContrast = 20.f;
// Mean difference of opposite samples, as a share of the contrast, that a crossing may show
// (blur, noise, a corner a fraction of a pixel off).
constexpr float kMaxAsymmetry = 0.25f;
// Inner ring radius as a share of the outer one: near enough to the corner to see an occluder
// edge that passes close to it, far enough to see the cells through the blur.
constexpr float kInnerRing = 0.55f;
// A binarized, dilated picture leaves a gap of a pixel or two around the corner.
constexpr float kMinInnerRadius = 2.75f;

using Ring = std::array<float, kRingSamples>;

// Bilinear sample; the caller keeps p at least one pixel inside the picture.
float Sample(const cv::Mat& grey, float x, float y) {
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const uint8_t* r0 = grey.ptr<uint8_t>(y0) + x0;
    const uint8_t* r1 = grey.ptr<uint8_t>(y0 + 1) + x0;
    const float top = static_cast<float>(r0[0]) + fx * static_cast<float>(r0[1] - r0[0]);
    const float bottom = static_cast<float>(r1[0]) + fx * static_cast<float>(r1[1] - r1[0]);
    return top + fy * (bottom - top);
}

const std::array<cv::Point2f, kRingSamples>& UnitRing() {
    static const std::array<cv::Point2f, kRingSamples> ring = [] {
        std::array<cv::Point2f, kRingSamples> r{};
        for (int i = 0; i < kRingSamples; ++i) {
            // Half a step off the axes, so that no sample sits on an axis-aligned edge.
            const double a = (i + 0.5) * 2.0 * CV_PI / kRingSamples;
            r[static_cast<size_t>(i)] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        }
        return r;
    }();
    return ring;
}

// Changes between dark and light around a ring, after a light circular smoothing that keeps
// noise at an edge from counting as extra changes.
int Changes(const Ring& ring, float mid) {
    std::array<bool, kRingSamples> light{};
    for (int i = 0; i < kRingSamples; ++i) {
        const float before = ring[static_cast<size_t>((i + kRingSamples - 1) % kRingSamples)];
        const float after = ring[static_cast<size_t>((i + 1) % kRingSamples)];
        light[static_cast<size_t>(i)] = (before + 2.f * ring[static_cast<size_t>(i)] + after) * 0.25f > mid;
    }
    int changes = 0;
    for (int i = 0; i < kRingSamples; ++i) {
        changes += light[static_cast<size_t>(i)] != light[static_cast<size_t>((i + 1) % kRingSamples)] ? 1 : 0;
    }
    return changes;
}

}  // namespace

bool IsBoardCrossing(const cv::Mat& grey, cv::Point2f corner, float radius) {
    if (grey.empty() || grey.type() != CV_8UC1 || !(radius > 0.f)) {
        return false;
    }
    if (corner.x - radius < 0.f || corner.y - radius < 0.f || corner.x + radius > static_cast<float>(grey.cols - 2) ||
        corner.y + radius > static_cast<float>(grey.rows - 2)) {
        return false;
    }
    std::array<Ring, 2> rings{};
    std::array<float, 2 * kRingSamples> all{};
    for (size_t k = 0; k < 2; ++k) {
        const float r = k == 0 ? std::min(radius, std::max(radius * kInnerRing, kMinInnerRadius)) : radius;
        for (size_t i = 0; i < static_cast<size_t>(kRingSamples); ++i) {
            const cv::Point2f p = corner + UnitRing()[i] * r;
            rings[k][i] = Sample(grey, p.x, p.y);
            all[k * kRingSamples + i] = rings[k][i];
        }
    }
    // A crossing is half dark, half light: the quartiles sit well inside each side.
    std::nth_element(all.begin(), all.begin() + all.size() / 4, all.end());
    const float dark = all[all.size() / 4];
    std::nth_element(all.begin() + all.size() / 4, all.begin() + all.size() * 3 / 4, all.end());
    const float light = all[all.size() * 3 / 4];
    const float contrast = light - dark;
    if (contrast < kMinContrast) {
        return false;
    }
    const float mid = 0.5f * (dark + light);
    float asymmetry = 0.f;
    for (const Ring& ring : rings) {
        if (Changes(ring, mid) != 4) {
            return false;
        }
        for (int i = 0; i < kHalf; ++i) {
            asymmetry += std::abs(ring[static_cast<size_t>(i)] - ring[static_cast<size_t>(i + kHalf)]);
        }
    }
    return asymmetry / static_cast<float>(2 * kHalf) <= kMaxAsymmetry * contrast;
}

std::vector<bool> AreStableBoardCrossings(const cv::Mat& grey, const std::vector<cv::Point2f>& corners,
                                          const std::vector<float>& radii, float maxShift) {
    std::vector<bool> crossing(corners.size(), false);
    if (grey.empty() || grey.type() != CV_8UC1 || radii.size() != corners.size()) {
        return crossing;
    }
    // A crossing point-symmetric about the corner itself has its centre there: refined, the
    // corner stays put. The others are refined and looked at again where they went.
    std::vector<cv::Point2f> refined;
    std::vector<size_t> slots;
    for (size_t i = 0; i < corners.size(); ++i) {
        const cv::Point2f& p = corners[i];
        if (p.x < 0.f || p.y < 0.f || p.x > static_cast<float>(grey.cols - 1) || p.y > static_cast<float>(grey.rows - 1)) {
            continue;
        }
        if (IsBoardCrossing(grey, p, radii[i])) {
            crossing[i] = true;
        } else {
            refined.push_back(p);
            slots.push_back(i);
        }
    }
    if (refined.empty()) {
        return crossing;
    }
    // As the alignment refines; one call for all, as the call itself (its weighting window)
    // costs as much as a point.
    cv::cornerSubPix(grey, refined, cv::Size(5, 5), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.01));
    for (size_t k = 0; k < refined.size(); ++k) {
        const size_t i = slots[k];
        const cv::Point2f shift = refined[k] - corners[i];
        crossing[i] = std::hypot(shift.x, shift.y) <= maxShift && IsBoardCrossing(grey, refined[k], radii[i]);
    }
    return crossing;
}

bool IsStableBoardCrossing(const cv::Mat& grey, cv::Point2f corner, float radius, float maxShift) {
    return AreStableBoardCrossings(grey, {corner}, {radius}, maxShift)[0];
}

}  // namespace zp
