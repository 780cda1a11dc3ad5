// Captured buffers turned into frames: MJPEG frames are decoded only when they are JPEG data of
// the negotiated size; anything else is refused before decoding.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "capture/v4l2/frame_conversion.h"
#include "capture/v4l2/jpeg_header.h"

namespace zp {
namespace {

std::vector<uint8_t> Encoded(const char* extension, int width, int height) {
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(40, 120, 200));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes));
    return bytes;
}

struct MjpegCase {
    const char* name;
    const char* extension;  // how the buffer is encoded
    int encodedWidth, encodedHeight;
    int width, height;  // the size the driver negotiated
    bool converted;
};

class MjpegFrame : public testing::TestWithParam<MjpegCase> {};

TEST_P(MjpegFrame, IsDecodedOnlyWhenItIsAJpegOfTheNegotiatedSize) {
    const MjpegCase& c = GetParam();
    const std::vector<uint8_t> bytes = Encoded(c.extension, c.encodedWidth, c.encodedHeight);
    cv::Mat out;
    EXPECT_EQ(ConvertToBottomUpBgr(V4L2_PIX_FMT_MJPEG, bytes.data(), bytes.size(), c.width, c.height, 0, out),
              c.converted);
    if (c.converted) {
        EXPECT_EQ(out.size(), cv::Size(c.width, c.height));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MjpegFrame,
    testing::Values(MjpegCase{"Jpeg", ".jpg", 320, 240, 320, 240, true},
                    MjpegCase{"OddSizedJpeg", ".jpg", 7, 5, 7, 5, true},
                    MjpegCase{"JpegOfAnotherSize", ".jpg", 640, 480, 320, 240, false},
                    MjpegCase{"PngOfTheSize", ".png", 320, 240, 320, 240, false},
                    MjpegCase{"BmpOfTheSize", ".bmp", 320, 240, 320, 240, false}),
    [](const testing::TestParamInfo<MjpegCase>& p) { return std::string(p.param.name); });

TEST(JpegFrameSize, ReadsTheFrameHeaderAndRefusesBrokenStarts) {
    const std::vector<uint8_t> jpeg = Encoded(".jpg", 33, 17);
    const auto size = JpegFrameSize(jpeg.data(), jpeg.size());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 33);
    EXPECT_EQ(size->height, 17);

    // Cut anywhere before the frame header's size fields, the header is not found.
    std::size_t header = 2;
    while (header + 1 < jpeg.size() && !(jpeg[header] == 0xFF && jpeg[header + 1] == 0xC0)) ++header;
    ASSERT_LT(header + 9, jpeg.size());
    for (std::size_t cut = 0; cut < header + 9; ++cut) {
        EXPECT_FALSE(JpegFrameSize(jpeg.data(), cut).has_value()) << "cut at " << cut;
    }
    EXPECT_FALSE(JpegFrameSize(nullptr, 0).has_value());
    std::vector<uint8_t> noStart = jpeg;
    noStart[1] = 0xD9;
    EXPECT_FALSE(JpegFrameSize(noStart.data(), noStart.size()).has_value());
}

}  // namespace
}  // namespace zp
