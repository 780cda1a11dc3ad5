// The delivered camera frame and the working images derived from it. One frame record lives in
// the capture object; every image operation of the vision code reads or writes these images.
//
// Frames arrive bottom-up and nothing here reorders rows: camera y grows upwards in the picture.
// Grey images are 8-bit, one channel, with rows padded to a multiple of 4 bytes, as the camera
// layer's bitmaps are; their cv::Mat step is that padded row length.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "vision/bitmap_header.h"

namespace zp {

struct FrameRecord {
    // The current frame, 3 channels in blue, green, red order. Only a header: it points at the
    // bytes the capture layer delivered and is valid only while the frame callback runs.
    // Empty when there is no frame.
    cv::Mat colour;
    cv::Mat work;        // channel copy for spot search, or the binarized board for corner search
    cv::Mat threshold;   // per-pixel spot threshold; alignment also uses it as scratch
    cv::Mat background;  // the background level the threshold was built from
    cv::Mat blackReference;  // empty when absent (outside alignment)
    cv::Mat whiteReference;  // empty when absent (outside alignment)
    int32_t width = 0;
    int32_t height = 0;
    cv::Rect fullRect;
    BitmapInfo mediaHeader{};
    cv::Rect alignmentRoi;  // where the alignment workflows run their image operations
    cv::Rect trackingRoi;   // where spots are searched; outside it the spot threshold is 255

    // Grey images are 1 x 1 placeholders until the first media type arrives.
    FrameRecord();
};

// A grey image of the given size with rows padded to 4 bytes (contents undefined).
cv::Mat CreateGreyImage(int width, int height);

// Sizes the record from a connected format: keeps a copy of the header (colour entry zero),
// takes |biWidth| x |biHeight|, reallocates work, threshold and background, drops the colour
// header and both reference images. The caller then sets trackingRoi and the spot finder's size.
void ResizeFrameRecord(FrameRecord& record, const BitmapInfoHeader& header);

// Points `colour` at delivered frame bytes without copying. rowBytes is the frame's own row
// length. Returns false (and leaves `colour` empty) when the bytes are missing, the record has
// no size yet, or rowBytes is shorter than a row of 3-byte pixels.
bool SetColourData(FrameRecord& record, uint8_t* bytes, int rowBytes);

// Forgets the delivered bytes once the frame callback is over.
void ClearColourData(FrameRecord& record);

// Reference images for auto alignment: work becomes all 255, both references all 0.
void PrepareAlignmentImages(FrameRecord& record);

// Drops both reference images; doing so when they are absent does nothing.
void ReleaseAlignmentImages(FrameRecord& record);

}  // namespace zp
