/*
 * Tests FrameRecord, the set of images kept for each frame. ResizeFrameRecord sizes the
 * one-channel work, threshold and background images from a bitmap header and keeps a copy of that
 * header. SetColourData wraps frame bytes owned by the caller as the colour image, without copying
 * them. PrepareAlignmentImages and ReleaseAlignmentImages create and drop the black and white
 * reference images. The tests pin down the four-byte row padding, negative and zero header sizes,
 * and the inputs SetColourData refuses.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/frame_record.h"
#include "vision/image_ops.h"

namespace zp {
namespace {

// The arbitrary biSizeImage makes it possible to check that the whole header is copied, not just
// the size fields.
BitmapInfoHeader Header(int32_t width, int32_t height) {
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    h.biSizeImage = 12345;
    return h;
}

TEST(FrameRecord, StartsWithPlaceholdersAndNoFrame) {
    const FrameRecord record;
    EXPECT_TRUE(record.colour.empty());
    // Before any resize, these three images are 1 x 1 placeholders rather than empty.
    for (const cv::Mat* m : {&record.work, &record.threshold, &record.background}) {
        EXPECT_EQ(m->size(), cv::Size(1, 1));
    }
    EXPECT_TRUE(record.blackReference.empty());
    EXPECT_TRUE(record.whiteReference.empty());
    EXPECT_EQ(record.fullRect, cv::Rect());
    EXPECT_EQ(record.alignmentRoi, cv::Rect());
    EXPECT_EQ(record.trackingRoi, cv::Rect());
}

struct SizeCase {
    int32_t biWidth, biHeight;
    int width, height;
    size_t rowBytes;  // padded to 4
};

class ResizeFrame : public ::testing::TestWithParam<SizeCase> {};

// Rows are padded up to a multiple of four bytes: a width of 7 gives 8 bytes per row, and 161
// gives 164.
TEST_P(ResizeFrame, TakesTheMagnitudesAndPadsRowsToFourBytes) {
    const SizeCase c = GetParam();
    FrameRecord record;
    // The references are prepared before the resize so the test can see that resizing drops them.
    PrepareAlignmentImages(record);
    ResizeFrameRecord(record, Header(c.biWidth, c.biHeight));
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.fullRect, cv::Rect(0, 0, c.width, c.height));
    for (const cv::Mat* m : {&record.work, &record.threshold, &record.background}) {
        EXPECT_EQ(m->size(), cv::Size(c.width, c.height));
        EXPECT_EQ(m->type(), CV_8UC1);
        EXPECT_EQ(m->step[0], c.rowBytes);
    }
    EXPECT_TRUE(record.colour.empty());
    EXPECT_TRUE(record.blackReference.empty());
    EXPECT_TRUE(record.whiteReference.empty());
    // The stored header keeps biHeight with its sign, while height holds its magnitude.
    EXPECT_EQ(record.mediaHeader.header.biHeight, c.biHeight);
    EXPECT_EQ(record.mediaHeader.header.biSizeImage, 12345u);
    // The four bytes that follow the header in BitmapInfo are left zero.
    EXPECT_EQ(record.mediaHeader.colours, (std::array<uint8_t, 4>{}));
}

INSTANTIATE_TEST_SUITE_P(Headers, ResizeFrame,
                         ::testing::Values(SizeCase{320, 240, 320, 240, 320}, SizeCase{320, -240, 320, 240, 320},
                                           SizeCase{-320, 240, 320, 240, 320}, SizeCase{7, -3, 7, 3, 8},
                                           SizeCase{161, 121, 161, 121, 164}));

TEST(FrameRecord, MediaHeaderIsTheFortyFourByteRecord) {
    // The memcmp below compares raw bytes, so the header has to be exactly the 40-byte layout,
    // with four bytes more for BitmapInfo.
    EXPECT_EQ(sizeof(BitmapInfoHeader), 40u);
    EXPECT_EQ(sizeof(BitmapInfo), 44u);
    FrameRecord record;
    const BitmapInfoHeader h = Header(320, 240);
    ResizeFrameRecord(record, h);
    EXPECT_EQ(std::memcmp(&record.mediaHeader.header, &h, sizeof h), 0);
}

TEST(FrameRecord, AZeroSizedFormatLeavesUsableOnePixelImages) {
    FrameRecord record;
    // INT32_MIN has no positive int32 magnitude. The record still ends with height 0 and keeps its
    // 1 x 1 images.
    ResizeFrameRecord(record, Header(0, INT32_MIN));
    EXPECT_EQ(record.width, 0);
    EXPECT_EQ(record.height, 0);
    EXPECT_EQ(record.work.size(), cv::Size(1, 1));
    uint8_t bytes[3] = {};
    // A record with no pixels refuses colour data, whatever the row length.
    EXPECT_FALSE(SetColourData(record, bytes, 3));
}

TEST(FrameRecord, ColourPointsAtTheDeliveredBytesWithTheirRowLength) {
    FrameRecord record;
    ResizeFrameRecord(record, Header(5, 2));
    // Rows of 5 pixels padded to 16 bytes, as a capture buffer might have them.
    std::vector<uint8_t> frame(2 * 16, 0);
    // Row 1 starts at byte 16 and pixel 4 at 4 * 3 = 12 within it. Byte 2 of a pixel is red in
    // OpenCV's BGR order.
    frame[16 + 3 * 4 + 2] = 77;  // red of pixel (4, 1)
    ASSERT_TRUE(SetColourData(record, frame.data(), 16));
    // colour points into the caller's buffer, so that buffer has to outlive its use, until
    // ClearColourData.
    EXPECT_EQ(record.colour.data, frame.data());
    EXPECT_EQ(record.colour.step[0], 16u);
    EXPECT_EQ(record.colour.at<cv::Vec3b>(1, 4)[2], 77);
    frame[0] = 9;  // no copy: a change of the bytes shows through
    EXPECT_EQ(record.colour.at<cv::Vec3b>(0, 0)[0], 9);
    ClearColourData(record);
    EXPECT_TRUE(record.colour.empty());
}

TEST(FrameRecord, RefusesColourDataItCannotAddress) {
    FrameRecord unsized;
    uint8_t bytes[64] = {};
    // A record that was never resized has no width to check against, so it refuses the data.
    EXPECT_FALSE(SetColourData(unsized, bytes, 15));
    FrameRecord record;
    ResizeFrameRecord(record, Header(5, 2));
    EXPECT_FALSE(SetColourData(record, nullptr, 15));
    EXPECT_FALSE(SetColourData(record, bytes, 14));  // shorter than 5 pixels of 3 bytes
    EXPECT_TRUE(record.colour.empty());
    // 15 bytes is exactly 5 pixels of 3 bytes, so this is the shortest row length accepted.
    EXPECT_TRUE(SetColourData(record, bytes, 15));
}

TEST(FrameRecord, AlignmentImagesArePreparedAndReleased) {
    FrameRecord record;
    ResizeFrameRecord(record, Header(10, 6));
    record.work.setTo(3);
    PrepareAlignmentImages(record);
    // PrepareAlignmentImages also sets every work pixel to 255.
    EXPECT_EQ(cv::countNonZero(record.work != 255), 0);
    ASSERT_FALSE(record.blackReference.empty());
    ASSERT_FALSE(record.whiteReference.empty());
    EXPECT_EQ(record.blackReference.size(), cv::Size(10, 6));
    EXPECT_EQ(record.whiteReference.size(), cv::Size(10, 6));
    EXPECT_EQ(cv::countNonZero(record.blackReference), 0);
    EXPECT_EQ(cv::countNonZero(record.whiteReference), 0);
    // The two references are separate buffers, so writing one leaves the other as it was.
    EXPECT_NE(record.blackReference.data, record.whiteReference.data);
    ReleaseAlignmentImages(record);
    EXPECT_TRUE(record.blackReference.empty());
    ReleaseAlignmentImages(record);  // absent: nothing happens
    EXPECT_TRUE(record.whiteReference.empty());
}

}  // namespace
}  // namespace zp
