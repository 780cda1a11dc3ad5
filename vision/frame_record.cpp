/*
 * Builds and resizes the images of a FrameRecord. Grey images get rows padded to 4 bytes by
 * allocating wider and viewing only the pixel columns. The colour image only wraps delivered
 * bytes, and the alignment references exist only between PrepareAlignmentImages and
 * ReleaseAlignmentImages.
 */
#include "vision/frame_record.h"

#include <cstdint>
#include <cstdlib>

namespace zp {

namespace {

constexpr int kRowAlignment = 4;

// Rounds up to a multiple of 4: 641 becomes 644, and 640 stays 640.
int AlignedRowBytes(int bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

}  // namespace

FrameRecord::FrameRecord()
    : work(CreateGreyImage(1, 1)), threshold(CreateGreyImage(1, 1)), background(CreateGreyImage(1, 1)) {}

cv::Mat CreateGreyImage(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Allocate the padded rows, then view only the pixel columns: step keeps the padding.
    cv::Mat padded(height, AlignedRowBytes(width), CV_8UC1);
    // The view keeps the padded buffer alive, and its step stays the padded length (644 for width
    // 641), which FillImage uses to tell an image's own padding from a wider parent.
    return padded.colRange(0, width);
}

void ResizeFrameRecord(FrameRecord& record, const BitmapInfoHeader& header) {
    record.mediaHeader.header = header;
    record.mediaHeader.colours = {};
    // Widths come from outside; the absolute value of INT_MIN does not exist.
    const auto magnitude = [](int32_t v) { return v == INT32_MIN ? 0 : std::abs(v); };
    record.width = magnitude(header.biWidth);
    record.height = magnitude(header.biHeight);
    record.fullRect = cv::Rect(0, 0, record.width, record.height);
    // The old colour header described the previous size, so it is dropped.
    record.colour.release();
    // A zero size, including one that came from INT32_MIN, still gets 1 x 1 images, so later type
    // checks find a grey image.
    const int w = record.width > 0 ? record.width : 1;
    const int h = record.height > 0 ? record.height : 1;
    record.work = CreateGreyImage(w, h);
    record.threshold = CreateGreyImage(w, h);
    record.background = CreateGreyImage(w, h);
    ReleaseAlignmentImages(record);
}

bool SetColourData(FrameRecord& record, uint8_t* bytes, int rowBytes) {
    // Released first, so every failing return leaves colour empty.
    record.colour.release();
    if (bytes == nullptr || record.width <= 0 || record.height <= 0 ||
        static_cast<int64_t>(rowBytes) < static_cast<int64_t>(record.width) * 3) {
        return false;
    }
    // A cv::Mat built over external data neither copies nor frees those bytes.
    record.colour = cv::Mat(record.height, record.width, CV_8UC3, bytes, static_cast<size_t>(rowBytes));
    return true;
}

void ClearColourData(FrameRecord& record) { record.colour.release(); }

void PrepareAlignmentImages(FrameRecord& record) {
    ReleaseAlignmentImages(record);
    record.work.setTo(255);
    // The references take work's size, so they match the frame only once ResizeFrameRecord has
    // run.
    record.blackReference = CreateGreyImage(record.work.cols, record.work.rows);
    record.blackReference.setTo(0);
    record.whiteReference = CreateGreyImage(record.work.cols, record.work.rows);
    record.whiteReference.setTo(0);
}

void ReleaseAlignmentImages(FrameRecord& record) {
    record.blackReference.release();
    record.whiteReference.release();
}

}  // namespace zp
