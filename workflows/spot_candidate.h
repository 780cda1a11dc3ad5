// Choosing this frame's pen spot among the blobs found against the spot threshold: near blobs
// merged, the shape and surroundings tests, and the preference for the previous spot. Shared
// by tracking and manual alignment.
#pragma once

#include <optional>

#include <opencv2/core/types.hpp>

#include "settings/records.h"
#include "vision/blob.h"
#include "vision/frame_record.h"
#include "vision/spot_finder.h"
#include "workflows/light_reference.h"

namespace zp {

// The chosen blob's own rectangle, or nothing. current.rect becomes the chosen rectangle grown
// by 2 pixels and clipped to bounds ({0, 0, 0, 0} when nothing is left); the tests write the
// spans and probes of current.
std::optional<cv::Rect> ChooseCandidate(const FrameRecord& frame, SpotFinder& finder, const ParamRecord& param,
                                        int channel, SpotRecord& current, const SpotRecord& previous,
                                        const EdgeRect& bounds);

}  // namespace zp
