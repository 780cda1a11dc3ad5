/*
 * Watches for a rise in lighting at up to four reference points just off the corners of the screen
 * border. Call PlaceLightReferences first, then TakeLightBaselines to record each point's CrossSum
 * in one colour channel. LightChanged then counts frames and, once per interval, samples the
 * points again. It reports a change when enough of them brightened well past their baseline.
 */
#include "workflows/light_reference.h"

#include "vision/image_ops.h"

namespace zp {

void PlaceLightReferences(LightReferences& refs, const std::array<cv::Point, 16>& border, const EdgeRect& bounds,
                          int32_t spyVariance, int32_t spyInterval) {
    refs = LightReferences{};
    // A disabled setting leaves no references, so LightTestActive stays false.
    if (spyVariance <= 0 || spyInterval <= 0) return;
    const std::array<cv::Point, 4> candidates{border[0] + cv::Point(-2, 2), border[4] + cv::Point(2, 2),
                                              border[12] + cv::Point(-2, -2), border[8] + cv::Point(2, -2)};
    for (const cv::Point& c : candidates) {
        // Corners of border 0, 4, 12 and 8 are each shifted 2 pixels on both axes. Only those
        // inside bounds are kept, so count runs from 0 to 4.
        if (!bounds.Contains(c)) continue;
        refs.points[static_cast<std::size_t>(refs.count)] = LightReference{c.x, c.y, 0, 0};
        ++refs.count;
    }
}

void TakeLightBaselines(LightReferences& refs, const cv::Mat& colour, int channel) {
    for (int32_t i = 0; i < refs.count; ++i) {
        LightReference& r = refs.points[static_cast<std::size_t>(i)];
        r.baseline = CrossSum(colour, channel, {r.x, r.y});
        r.current = 0;
    }
    // Resetting the counter makes the first comparison come a full interval after the baseline.
    refs.frameCounter = 0;
}

bool LightTestActive(const LightReferences& refs, int32_t spyVariance, int32_t spyInterval) {
    return spyVariance > 0 && refs.count >= kMinLightReferences && spyInterval >= 1;
}

bool LightChanged(LightReferences& refs, const cv::Mat& colour, int channel, int32_t spyVariance,
                  int32_t spyInterval) {
    if (!LightTestActive(refs, spyVariance, spyInterval)) return false;
    const int32_t k = refs.frameCounter;
    refs.frameCounter = k + 1;
    // Sampling happens when k reaches spyInterval, so once every spyInterval + 1 calls. With
    // spyInterval 2, calls one and two return false and call three samples.
    if (k < spyInterval) return false;
    refs.frameCounter = 0;
    // A reference counts when it rose by more than five times spyVariance: with spyVariance 10, a
    // rise of 51 counts and a rise of 50 does not.
    int32_t changed = 0;
    for (int32_t i = 0; i < refs.count; ++i) {
        LightReference& r = refs.points[static_cast<std::size_t>(i)];
        r.current = CrossSum(colour, channel, {r.x, r.y});
        // Signed: a reference that got darker never counts.
        if (static_cast<float>(spyVariance) < 0.2f * static_cast<float>(r.current - r.baseline)) ++changed;
    }
    return changed >= kChangedReferencesForNewGain;
}

}  // namespace zp
