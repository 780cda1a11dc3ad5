// One tracking frame for the benchmarks: a 320 x 240 RGB24 frame with one pen spot and some
// stray bright pixels over a noisy dark background, and the spot threshold gain finding would
// have built for it.
#pragma once

#include <opencv2/core.hpp>

#include "vision/frame_record.h"

namespace zp::bench {

inline constexpr int kTrackingChannel = 2;  // red

struct TrackingFrame {
    cv::Mat frame;  // owns the frame bytes; record.colour points at them
    FrameRecord record;
};

TrackingFrame MakeTrackingFrame();

}  // namespace zp::bench
