/*
 * Every accessor holds the feed's single mutex for the whole copy, so a reader gets a value that
 * one store call wrote in full. Readers get copies rather than references to the members. The two
 * images take different routes. The preview is written into one reused buffer, so each read clones
 * it. The threshold gets a fresh buffer on each store, so a read can share it.
 */
#include "workflows/screen_feed.h"

namespace zp {

void ScreenFeed::StorePattern(const AlignmentPattern& pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    pattern_ = pattern;
}

AlignmentPattern ScreenFeed::Pattern() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pattern_;
}

void ScreenFeed::StoreGeometry(const ScreenGeometry& geometry) {
    std::lock_guard<std::mutex> lock(mutex_);
    geometry_ = geometry;
}

ScreenGeometry ScreenFeed::Geometry() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return geometry_;
}

void ScreenFeed::StorePreview(const cv::Mat& colour) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty frame is ignored, so the preview keeps the last good frame.
    if (colour.empty()) return;
    colour.copyTo(preview_);  // reuses the buffer once it has the frame's size
}

cv::Mat ScreenFeed::Preview() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // This clone is needed because copyTo in StorePreview writes the next frame into this same
    // buffer, and a shared header handed out would change under the painter.
    return preview_.clone();
}

void ScreenFeed::StoreHiddenCellsWait(bool waiting) {
    std::lock_guard<std::mutex> lock(mutex_);
    hiddenCellsWait_ = waiting;
}

bool ScreenFeed::HiddenCellsWait() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hiddenCellsWait_;
}

void ScreenFeed::StoreCorners(const CornerGrid& grid) {
    std::lock_guard<std::mutex> lock(mutex_);
    corners_ = grid;
}

CornerGrid ScreenFeed::Corners() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return corners_;
}

void ScreenFeed::StoreSweep(const SweepProgress& progress) {
    std::lock_guard<std::mutex> lock(mutex_);
    sweep_ = progress;
}

SweepProgress ScreenFeed::Sweep() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sweep_;
}

void ScreenFeed::StoreDots(const ManualDots& dots) {
    std::lock_guard<std::mutex> lock(mutex_);
    dots_ = dots;
}

ManualDots ScreenFeed::Dots() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dots_;
}

void ScreenFeed::StoreHotSpots(const HotSpotList& list) {
    std::lock_guard<std::mutex> lock(mutex_);
    hotSpots_ = list;
}

HotSpotList ScreenFeed::HotSpots() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hotSpots_;
}

void ScreenFeed::StoreThreshold(const cv::Mat& threshold) {
    // The clone is taken before the lock so the copying is not done while the lock is held.
    // threshold_ then points at a new buffer, and any earlier one handed out is left untouched.
    cv::Mat copy = threshold.clone();
    std::lock_guard<std::mutex> lock(mutex_);
    threshold_ = copy;
}

cv::Mat ScreenFeed::Threshold() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // No clone is needed here: stores replace the buffer instead of writing into it, so the feed
    // never writes a returned buffer again.
    return threshold_;
}

}  // namespace zp
