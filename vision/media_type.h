// What a newly connected frame format changes: the frame record's images, the tracking region
// and the spot finder's bounds. The capture layer's media-type callback does exactly this, so
// every seed fill (the auto alignment's bright-region search too) is bounded by the frame from
// the first frame on.
#pragma once

#include "vision/bitmap_header.h"
#include "vision/frame_record.h"
#include "vision/spot_finder.h"

namespace zp {

void TakeMediaType(FrameRecord& frame, SpotFinder& finder, const BitmapInfoHeader& header);

}  // namespace zp
