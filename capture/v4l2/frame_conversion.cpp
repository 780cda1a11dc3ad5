#include "capture/v4l2/frame_conversion.h"

#include <linux/videodev2.h>

#include <limits>
#include <optional>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "capture/v4l2/jpeg_header.h"

namespace zp {

bool ConvertToBottomUpBgr(uint32_t fourcc, const uint8_t* data, std::size_t length, int width, int height,
                          std::size_t bytesPerLine, cv::Mat& out) {
    if (data == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    cv::Mat upright;
    switch (fourcc) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_YUYV: {
        const std::size_t pixelBytes = fourcc == V4L2_PIX_FMT_BGR24 ? 3 : 2;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
        const std::size_t stride = bytesPerLine >= rowBytes ? bytesPerLine : rowBytes;
        if (length < stride * static_cast<std::size_t>(height - 1) + rowBytes) {
            return false;
        }
        // The driver's buffer is only read; the header points at it without copying.
        const cv::Mat source(height, width, fourcc == V4L2_PIX_FMT_BGR24 ? CV_8UC3 : CV_8UC2,
                             const_cast<uint8_t*>(data), stride);
        if (fourcc == V4L2_PIX_FMT_BGR24) {
            upright = source;
        } else {
            cv::cvtColor(source, upright, cv::COLOR_YUV2BGR_YUYV);
        }
        break;
    }
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: {
        // Only JPEG data of the negotiated size is decoded: the decoder would take any image
        // format it knows, and set aside memory for whatever size a damaged header claims.
        const std::optional<JpegSize> declared = JpegFrameSize(data, length);
        if (!declared || declared->width != width || declared->height != height ||
            length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            return false;
        }
        const cv::Mat encoded(1, static_cast<int>(length), CV_8UC1, const_cast<uint8_t*>(data));
        try {
            upright = cv::imdecode(encoded, cv::IMREAD_COLOR);
        } catch (const cv::Exception&) {
            return false;
        }
        if (upright.empty() || upright.cols != width || upright.rows != height) {
            return false;
        }
        break;
    }
    default:
        return false;
    }
    out.create(height, width, CV_8UC3);
    cv::flip(upright, out, 0);
    return true;
}

}  // namespace zp
