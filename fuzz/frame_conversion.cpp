// Captured buffers as the driver hands them over: a pixel format, a size and a line length the
// driver reported, then the buffer's bytes, of any length. Odd sizes included.
//
// Input: format (1 byte: 0 BGR24, 1 YUYV, 2 MJPEG, 3 JPEG, else as given), width and height
// (2 bytes each, up to 1023), bytes per line (2 bytes), then the buffer.
#include <linux/videodev2.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

#include "capture/v4l2/frame_conversion.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    zp::fuzz::FuzzInput input(data, size);
    constexpr uint32_t kFormats[] = {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG};
    const uint32_t pick = input.Take(1);
    const uint32_t fourcc = pick < 4 ? kFormats[pick] : pick;
    // Sizes stay small enough that one run takes a moment, and may be zero or odd.
    const int width = static_cast<int>(input.Take(2) % 1024);
    const int height = static_cast<int>(input.Take(2) % 1024);
    const std::size_t bytesPerLine = input.Take(2);
    // The buffer on its own allocation, so a read past its end is caught.
    const auto rest = input.Rest();
    const std::vector<uint8_t> buffer(rest.begin(), rest.end());
    cv::Mat out;
    const bool converted =
        zp::ConvertToBottomUpBgr(fourcc, buffer.empty() ? nullptr : buffer.data(), buffer.size(), width,
                                 height, bytesPerLine, out);
    if (converted && (out.rows != height || out.cols != width || out.type() != CV_8UC3)) std::abort();
    return 0;
}
