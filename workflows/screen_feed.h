// What the workflow screens draw, handed from the capture thread to the painter on the main
// thread: the alignment pattern as last shown, a copy of the last camera frame (the delivered
// bytes are valid only during the frame callback), the corners found, the sweep's progress, the
// dots of manual alignment and the hot area. Every access holds the feed's lock; the painter
// works on the copies it gets, so a paint at any moment (an expose, a screen grab) sees one
// whole pattern, never one the capture thread is half-way through changing.
#pragma once

#include <cstdint>
#include <mutex>

#include <opencv2/core/mat.hpp>

#include "board/alignment_pattern.h"
#include "vision/camera_model.h"
#include "vision/geometry_types.h"
#include "workflows/hot_spots.h"

namespace zp {

struct SweepProgress {
    bool running = false;
    int32_t value = 0;  // the tuning control's value now
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t cornersFound = 0;
};

struct ManualDots {
    DotGrid dots;
    int32_t samePlaceFrames = 0;  // 5 or more: the screen warns about pressing twice
};

// The sizes, camera rectangles and camera model the screens lay out with, all from one moment.
struct ScreenGeometry {
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    int32_t cameraWidth = 320;
    int32_t cameraHeight = 240;
    float aspectFactor = 1.0f;  // the display-aspect divide; never 0
    cv::Rect alignmentRoi;
    cv::Rect trackingRoi;
    CameraModel model;
};

class ScreenFeed {
public:
    // The workflows publish their working pattern whenever they have changed it.
    void StorePattern(const AlignmentPattern& pattern);
    AlignmentPattern Pattern() const;
    // And the geometry, at the same moments.
    void StoreGeometry(const ScreenGeometry& geometry);
    ScreenGeometry Geometry() const;

    // Copies the frame (3-channel, as delivered).
    void StorePreview(const cv::Mat& colour);
    // The last frame stored; empty before the first.
    cv::Mat Preview() const;

    void StoreCorners(const CornerGrid& grid);
    CornerGrid Corners() const;

    void StoreSweep(const SweepProgress& progress);
    SweepProgress Sweep() const;

    // Auto alignment waits for cells something in front of the screen hides: the screen asks
    // the user to step aside while this is set.
    void StoreHiddenCellsWait(bool waiting);
    bool HiddenCellsWait() const;

    void StoreDots(const ManualDots& dots);
    ManualDots Dots() const;

    void StoreHotSpots(const HotSpotList& list);
    HotSpotList HotSpots() const;
    // The spot threshold image the hot spots were counted on. Each store takes a new copy, so
    // an image handed out is never written again.
    void StoreThreshold(const cv::Mat& threshold);
    cv::Mat Threshold() const;

private:
    mutable std::mutex mutex_;
    AlignmentPattern pattern_;
    ScreenGeometry geometry_;
    cv::Mat threshold_;
    cv::Mat preview_;
    CornerGrid corners_{};
    SweepProgress sweep_{};
    bool hiddenCellsWait_ = false;
    ManualDots dots_{};
    HotSpotList hotSpots_{};
};

}  // namespace zp
