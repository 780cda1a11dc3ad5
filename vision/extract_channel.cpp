/*
 * Copies one channel of a 3-byte-per-pixel colour image into a grey image, over a rectangle
 * clipped to both images, row by row using each image's own step.
 */
#include "vision/extract_channel.h"

#include <opencv2/core/hal/intrin.hpp>

namespace zp {

namespace {

// One row: dst[x] = src[3x + channel]. Runs every frame on the capture thread, so the bulk
// goes through wide de-interleaving loads.
void ExtractRow(const uint8_t* src, uint8_t* dst, int count, int channel) {
    int x = 0;
#if CV_SIMD
    constexpr int lanes = cv::v_uint8::nlanes;
    // Each pass loads 3 * lanes bytes and splits them into three vectors of one channel each; the
    // scalar loop finishes the remaining pixels, or all of them when SIMD is unavailable.
    for (; x + lanes <= count; x += lanes) {
        cv::v_uint8 b, g, r;
        cv::v_load_deinterleave(src + 3 * x, b, g, r);
        cv::v_store(dst + x, channel == 0 ? b : (channel == 1 ? g : r));
    }
#endif
    for (; x < count; ++x) {
        dst[x] = src[3 * x + channel];
    }
}

}  // namespace

bool ExtractChannel(const cv::Mat& source, cv::Mat& destination, int channel, cv::Rect rect) {
    if (!IsColourChannel(channel) || source.type() != CV_8UC3 || destination.type() != CV_8UC1) {
        return false;
    }
    // Clipping to both images keeps every row pointer inside its own image.
    rect &= cv::Rect(0, 0, source.cols, source.rows);
    rect &= cv::Rect(0, 0, destination.cols, destination.rows);
    if (rect.empty()) {
        return false;
    }
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        ExtractRow(source.ptr<uint8_t>(y) + 3 * rect.x, destination.ptr<uint8_t>(y) + rect.x, rect.width,
                   channel);
    }
    return true;
}

}  // namespace zp
