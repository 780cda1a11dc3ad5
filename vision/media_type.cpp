/*
 * Resizes the record for a new frame format, tracks the whole frame and bounds the finder by it.
 */
#include "vision/media_type.h"

namespace zp {

void TakeMediaType(FrameRecord& frame, SpotFinder& finder, const BitmapInfoHeader& header) {
    ResizeFrameRecord(frame, header);
    frame.trackingRoi = frame.fullRect;
    SetFrameSize(finder, frame.work);
}

}  // namespace zp
