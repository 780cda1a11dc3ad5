/*
 * Tests ExtractChannel. It copies one channel of an 8-bit three-channel image into a one-channel
 * image, only inside a rectangle, and leaves the other destination pixels as they were. Each
 * result is compared with OpenCV's extractChannel over the same rectangle. The cases cover padded
 * source rows, channels out of range, rectangles partly or wholly outside, and empty images.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "vision/extract_channel.h"

namespace zp {
namespace {

// The fixed seed gives the same image on every run. The upper bound 256 is exclusive, so every
// byte value can occur.
cv::Mat RandomColour(int width, int height, int seed) {
    cv::Mat m(height, width, CV_8UC3);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

struct ExtractCase {
    int channel;
    cv::Rect rect;
};

class Extract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extract, CopiesTheChannelInsideRectAndNothingElse) {
    const ExtractCase c = GetParam();
    const cv::Mat source = RandomColour(320, 240, 5);
    // Filling with 7 first shows whether any pixel outside the rectangle was written.
    cv::Mat destination(240, 320, CV_8UC1, cv::Scalar(7));
    ASSERT_TRUE(ExtractChannel(source, destination, c.channel, c.rect));
    cv::Mat expected(240, 320, CV_8UC1, cv::Scalar(7));
    cv::Mat plane;
    cv::extractChannel(source, plane, c.channel);
    plane(c.rect).copyTo(expected(c.rect));
    EXPECT_EQ(cv::countNonZero(destination != expected), 0);
}

// The cases are the whole frame in each channel, an inner rectangle, the single last pixel and a
// full-height strip.
INSTANTIATE_TEST_SUITE_P(Rects, Extract,
                         ::testing::Values(ExtractCase{0, {0, 0, 320, 240}}, ExtractCase{1, {0, 0, 320, 240}},
                                           ExtractCase{2, {0, 0, 320, 240}}, ExtractCase{2, {3, 5, 37, 11}},
                                           ExtractCase{1, {319, 239, 1, 1}}, ExtractCase{0, {17, 0, 16, 240}}));

TEST(ExtractChannel, AddressesPaddedRowsByTheirOwnStep) {
    // A 5-pixel frame with 16-byte rows (15 bytes of pixels, 1 of padding).
    std::vector<uint8_t> bytes(3 * 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    // The step of 16 makes each row one byte longer than its 15 pixel bytes, so addressing rows by
    // 15 bytes would read the wrong bytes from row 1 onward.
    const cv::Mat source(3, 5, CV_8UC3, bytes.data(), 16);
    cv::Mat destination(3, 5, CV_8UC1, cv::Scalar(0));
    ASSERT_TRUE(ExtractChannel(source, destination, 1, {0, 0, 5, 3}));
    // Each byte holds its own index, so channel 1 of pixel (x 4, y 2) is byte 2 * 16 + 4 * 3 + 1 =
    // 45.
    EXPECT_EQ(destination.at<uint8_t>(2, 4), 2 * 16 + 3 * 4 + 1);
}

TEST(ExtractChannel, ReadsNothingForABadChannelOrARectOutside) {
    const cv::Mat source = RandomColour(8, 4, 1);
    cv::Mat destination(4, 8, CV_8UC1, cv::Scalar(7));
    for (int channel : {-1, 3, 255}) {
        EXPECT_FALSE(ExtractChannel(source, destination, channel, {0, 0, 8, 4}));
    }
    // A rectangle that starts at x 8 in an image 8 pixels wide has no overlap, so the call fails
    // and writes nothing.
    EXPECT_FALSE(ExtractChannel(source, destination, 0, {8, 0, 4, 4}));
    EXPECT_EQ(cv::countNonZero(destination != 7), 0);
    // A rectangle reaching past the images is cut to them.
    EXPECT_TRUE(ExtractChannel(source, destination, 0, {6, 2, 100, 100}));
    cv::Mat plane;
    cv::extractChannel(source, plane, 0);
    // The rectangle (6, 2, 100, 100) cut to the 8 x 4 images becomes (6, 2, 2, 2).
    EXPECT_EQ(cv::countNonZero(destination(cv::Rect(6, 2, 2, 2)) != plane(cv::Rect(6, 2, 2, 2))), 0);
    EXPECT_EQ(cv::countNonZero(destination(cv::Rect(0, 0, 6, 4)) != 7), 0);
    cv::Mat empty;
    // An empty source or an empty destination is refused.
    EXPECT_FALSE(ExtractChannel(cv::Mat(), destination, 0, {0, 0, 1, 1}));
    EXPECT_FALSE(ExtractChannel(source, empty, 0, {0, 0, 1, 1}));
}

}  // namespace
}  // namespace zp
