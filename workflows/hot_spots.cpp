/*
 * Counts thresholded camera pixels that map onto the desktop, within a region, together with their
 * bounding box. It rejects sets too small or too thin to matter, then expresses the count as a
 * share of the screen's area in the camera. The area comes from QuadrilateralArea over the four
 * screen corners. TooManyHotSpots compares that share with a percentage setting.
 */
#include "workflows/hot_spots.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

// Converting to double before subtracting keeps large coordinates from overflowing int when
// squared.
double SquaredDistance(cv::Point a, cv::Point b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

double QuadrilateralArea(cv::Point p0, cv::Point p1, cv::Point p2, cv::Point p3) {
    const double s1 = SquaredDistance(p0, p1);
    const double s2 = SquaredDistance(p1, p2);
    const double s3 = SquaredDistance(p2, p3);
    const double s4 = SquaredDistance(p3, p0);
    const double p = SquaredDistance(p0, p2);
    const double q = SquaredDistance(p1, p3);
    // All terms are squared lengths, so area = sqrt(4p·q − k²) / 4. For a unit square, each s is 1
    // and p = q = 2, giving k = 0, inner = 16 and area 1.
    const double k = s2 + s4 - s1 - s3;
    const double inner = 4.0 * p * q - k * k;
    // A degenerate or crossing shape can make inner zero or negative; 0 is returned instead of a
    // NaN from sqrt.
    return inner > 0.0 ? 0.25 * std::sqrt(inner) : 0.0;
}

HotSpotList CollectHotSpots(const cv::Mat& threshold, cv::Rect roi, const CameraToScreenFn& toScreen,
                            cv::Size desktop, const std::array<cv::Point, 4>& screenCorners) {
    HotSpotList list;
    // Clipping to the image keeps ptr and row[x] in bounds. A region wholly off the image becomes
    // empty and yields an empty list.
    roi &= cv::Rect(0, 0, threshold.cols, threshold.rows);
    int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    const float width = static_cast<float>(desktop.width);
    const float height = static_cast<float>(desktop.height);
    for (int y = roi.y; y < roi.y + roi.height; ++y) {
        const uint8_t* row = threshold.ptr<uint8_t>(y);
        for (int x = roi.x; x < roi.x + roi.width; ++x) {
            if (row[x] != 255) continue;
            const cv::Point2f s = toScreen({static_cast<float>(x), static_cast<float>(y)});
            // Written as a negated range test so that a NaN screen point is rejected as well.
            if (!(s.x >= 0.0f && s.x < width && s.y >= 0.0f && s.y < height)) continue;
            if (list.count == 0) {
                minX = maxX = x;
                minY = maxY = y;
            } else {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            ++list.count;
        }
    }
    if (list.count == 0) return {};
    // Bounds are inclusive: pixels spanning x = 3 to 5 give a width of 3.
    list.rect = {minX, minY, maxX - minX + 1, maxY - minY + 1};
    if (list.count < kMinHotPixels || list.rect.width == 1 || list.rect.height == 1) return {};

    const double area = QuadrilateralArea(screenCorners[0], screenCorners[1], screenCorners[2], screenCorners[3]);
    if (area > 0.0) {
        // For example, 50 hot pixels over a 10000-pixel screen give a ratio of 0.005.
        list.ratio = static_cast<float>(static_cast<double>(list.count) / area);
    } else {
        list.degenerateScreen = true;
        list.ratio = 1.0f;
    }
    return list;
}

bool TooManyHotSpots(const HotSpotList& list, int32_t hotSpotRatioPercent) {
    // A degenerate screen with any hot pixels is too many, whatever the ratio; an empty list never
    // has the flag set.
    if (list.count > 0 && list.degenerateScreen) return true;
    // With 1 percent, 0.01 < 0.005 is false, so the example ratio above passes.
    return static_cast<double>(hotSpotRatioPercent) * 0.01 < static_cast<double>(list.ratio);
}

}  // namespace zp
