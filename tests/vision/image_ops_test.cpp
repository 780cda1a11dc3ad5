/*
 * Tests the pixel operations on FrameRecord images: filling, cross sums, means in a rectangle,
 * subtraction with saturation or with a floor, a running maximum, marker drawing, binarisation by
 * tiles and by references, normalisation by references, and the threshold image used for tracking.
 * Most checks compare against the matching OpenCV call inside a rectangle. Outputs are first
 * filled with a marker value, so any write outside the rectangle shows. The parameter cases carry
 * worked numbers for cut points, rounding and saturation.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "vision/frame_record.h"
#include "vision/image_ops.h"

namespace zp {
namespace {

// The tracking region covers the whole frame, so BuildThresholdImage works on every pixel unless a
// test narrows the region.
FrameRecord SizedRecord(int width, int height) {
    FrameRecord record;
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    ResizeFrameRecord(record, h);
    record.trackingRoi = record.fullRect;
    return record;
}

TEST(FillImage, SetsRowPaddingAndCountsIt) {
    cv::Mat image = CreateGreyImage(7, 3);
    // CreateGreyImage pads 7-pixel rows to 8 bytes. FillImage writes the padding too and counts
    // it: 8 * 3 = 24.
    EXPECT_EQ(FillImage(image, 9), 8 * 3);
    EXPECT_EQ(cv::countNonZero(image != 9), 0);
    const uint8_t* last = image.ptr<uint8_t>(2);
    EXPECT_EQ(last[7], 9);  // the padding byte of the last row
    cv::Mat empty;
    EXPECT_EQ(FillImage(empty, 1), 0);
}

TEST(FillImage, LeavesTheRestOfABiggerImageAloneWhenGivenAView) {
    cv::Mat big(10, 40, CV_8UC1, cv::Scalar(0));
    cv::Mat view = big(cv::Rect(4, 2, 10, 3));
    // For a view, only the view's 10 x 3 pixels are counted and written. Exactly 30 changed bytes
    // in the big image show that nothing past the view's row ends was touched.
    EXPECT_EQ(FillImage(view, 200), 30);
    EXPECT_EQ(cv::countNonZero(big), 30);
}

TEST(CrossSum, TakesOnlyTermsInsideTheImage) {
    cv::Mat colour(4, 5, CV_8UC3, cv::Scalar(1, 10, 100));
    struct Case {
        cv::Point p;
        int channel;
        int expected;
    };
    // The cross is the pixel and its four neighbours, counting only those inside the image. At (2,
    // 2), channel 2 gives 5 * 100. The corner (0, 0) gives 3 terms. The edge point (0, 2) gives 4
    // terms. (-1, 0) reaches only its right neighbour (0, 0). A point far outside and channel 3
    // both give 0.
    for (const Case& c : {Case{{2, 2}, 2, 500}, Case{{0, 0}, 2, 300}, Case{{4, 3}, 1, 30}, Case{{0, 2}, 0, 4},
                          Case{{-1, 0}, 0, 1}, Case{{-5, -5}, 0, 0}, Case{{2, 2}, 3, 0}}) {
        EXPECT_EQ(CrossSum(colour, c.channel, c.p), c.expected) << c.p << " channel " << c.channel;
    }
}

TEST(MeanInRect, AveragesThePixelsInside) {
    cv::Mat image(4, 4, CV_8UC1, cv::Scalar(0));
    image.at<uint8_t>(1, 1) = 10;
    image.at<uint8_t>(1, 2) = 20;
    image.at<uint8_t>(2, 1) = 30;
    image.at<uint8_t>(2, 2) = 41;
    // (10 + 20 + 30 + 41) / 4 = 25.25. Over the whole image the same 101 is divided by 16.
    EXPECT_FLOAT_EQ(MeanInRect(image, {1, 1, 2, 2}), 25.25f);
    EXPECT_FLOAT_EQ(MeanInRect(image, {0, 0, 4, 4}), 101.f / 16.f);
    EXPECT_FLOAT_EQ(MeanInRect(image, {1, 1, 0, 0}), 0.f);  // empty: guarded, not divided
}

TEST(SubtractFromChannel, IsTheSaturatedDifferenceInsideRect) {
    cv::Mat colour(20, 30, CV_8UC3);
    cv::Mat grey(20, 30, CV_8UC1);
    cv::randu(colour, 0, 256);
    cv::randu(grey, 0, 256);
    cv::Mat out(20, 30, CV_8UC1, cv::Scalar(5));
    const cv::Rect rect(3, 4, 17, 9);
    SubtractFromChannel(colour, grey, out, rect, 1);
    cv::Mat plane;
    cv::extractChannel(colour, plane, 1);
    cv::Mat expected(20, 30, CV_8UC1, cv::Scalar(5));
    // cv::subtract on 8-bit data saturates, so a negative difference becomes 0.
    cv::subtract(plane(rect), grey(rect), expected(rect));
    EXPECT_EQ(cv::countNonZero(out != expected), 0);
}

TEST(SubtractWithFloor, KeepsDifferencesFromTheFloorUp) {
    struct Case {
        uint8_t a, b;
        int floor;
        uint8_t expected;
    };
    // A difference is kept only when it is at least the floor. 14 - 10 = 4 is below a floor of 5
    // and becomes 0, while 15 - 10 = 5 is kept. A negative difference becomes 0 even with a floor
    // of -10.
    for (const Case& c : {Case{10, 9, 1, 1}, Case{9, 10, 1, 0}, Case{9, 9, 1, 0}, Case{200, 10, 1, 190},
                          Case{14, 10, 5, 0}, Case{15, 10, 5, 5}, Case{5, 10, -10, 0}}) {
        cv::Mat a(2, 3, CV_8UC1, cv::Scalar(c.a));
        cv::Mat b(2, 3, CV_8UC1, cv::Scalar(c.b));
        cv::Mat out(2, 3, CV_8UC1, cv::Scalar(77));
        SubtractWithFloor(a, b, out, c.floor);
        EXPECT_EQ(cv::countNonZero(out != c.expected), 0)
            << int(c.a) << " - " << int(c.b) << " floor " << c.floor;
    }
}

TEST(AccumulateMax, KeepsTheBrightestInsideRectOrEverywhere) {
    cv::Mat colour(10, 12, CV_8UC3);
    cv::randu(colour, 0, 256);
    cv::Mat plane;
    cv::extractChannel(colour, plane, 2);
    cv::Mat maxImage(10, 12, CV_8UC1, cv::Scalar(128));
    cv::Mat expected;
    cv::max(plane, maxImage, expected);
    // An empty rectangle means the whole image.
    AccumulateMax(colour, maxImage, 2, cv::Rect());
    EXPECT_EQ(cv::countNonZero(maxImage != expected), 0);

    cv::Mat partial(10, 12, CV_8UC1, cv::Scalar(128));
    AccumulateMax(colour, partial, 2, {2, 3, 4, 5});
    EXPECT_EQ(cv::countNonZero(partial(cv::Rect(2, 3, 4, 5)) != expected(cv::Rect(2, 3, 4, 5))), 0);
    // Pixels outside the rectangle stay 128, so the only changed pixels are those that changed
    // inside it.
    EXPECT_EQ(cv::countNonZero(partial != 128), cv::countNonZero(expected(cv::Rect(2, 3, 4, 5)) != 128));
}

TEST(DrawRectMarker, DrawsTheOutlineAndACentreCross) {
    cv::Mat image(40, 40, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Vec3b yellow(0, 255, 255);
    DrawRectMarker(image, {10, 12, 11, 9}, cv::Scalar(0, 255, 255), 1, true);
    EXPECT_EQ(image.at<cv::Vec3b>(12, 10), yellow);  // top left
    EXPECT_EQ(image.at<cv::Vec3b>(20, 20), yellow);  // bottom right: x + width - 1, y + height - 1
    // The pixel one past the bottom right corner stays unpainted.
    EXPECT_NE(image.at<cv::Vec3b>(21, 21), yellow);
    // Centre (15.5, 16.5) truncated: cross from x 13 to 17 on row 16, rows 14 to 18 on column 15.
    for (int x = 13; x <= 17; ++x) {
        EXPECT_EQ(image.at<cv::Vec3b>(16, x), yellow) << x;
    }
    for (int y = 14; y <= 18; ++y) {
        EXPECT_EQ(image.at<cv::Vec3b>(y, 15), yellow) << y;
    }
    // The cross reaches two pixels on each side of the centre and no further.
    EXPECT_NE(image.at<cv::Vec3b>(16, 12), yellow);
    EXPECT_NE(image.at<cv::Vec3b>(16, 18), yellow);
}

TEST(BinarizeByTiles, ThresholdsEachTileAtItsOwnMean) {
    // Ten columns valued 10 x column, cut into 3 tiles across: widths 3, 3 and the rest (4).
    cv::Mat source(4, 10, CV_8UC1);
    for (int x = 0; x < 10; ++x) {
        source.col(x).setTo(10 * x);
    }
    cv::Mat destination(4, 10, CV_8UC1, cv::Scalar(7));
    // There are 3 tiles across and 2 down, so each tile is 2 rows high.
    BinarizeByTiles(source, destination, 3, 2, {0, 0, 10, 4});
    // Tile means 10, 40 and 75: above them are columns 2, 5, 8 and 9.
    for (int x = 0; x < 10; ++x) {
        // Columns 1 and 4 equal their tile's mean and become 0, so only pixels strictly above the
        // mean are set.
        const uint8_t expected = (x == 2 || x == 5 || x == 8 || x == 9) ? 255 : 0;
        EXPECT_EQ(destination.at<uint8_t>(0, x), expected) << x;
        EXPECT_EQ(destination.at<uint8_t>(3, x), expected) << x;
    }
}

TEST(BinarizeByTiles, SkipsEmptyTilesAndLeavesOutsideAlone) {
    cv::Mat source(6, 6, CV_8UC1, cv::Scalar(50));
    source.at<uint8_t>(2, 2) = 100;
    cv::Mat destination(6, 6, CV_8UC1, cv::Scalar(7));
    // One column, five tiles across: only the last tile has width.
    BinarizeByTiles(source, destination, 5, 1, {2, 1, 1, 3});
    // The single tile is the column of three pixels, with mean (50 + 100 + 50) / 3, about 66.7.
    // Only the 100 lies above it.
    EXPECT_EQ(destination.at<uint8_t>(2, 2), 255);
    EXPECT_EQ(destination.at<uint8_t>(1, 2), 0);
    // Exactly the three pixels of the rectangle are written.
    EXPECT_EQ(cv::countNonZero(destination != 7), 3);
}

struct RatioCase {
    int ratio;
    bool invert;
    uint8_t black, white, colour;
    uint8_t expected;
};

class BinarizeRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(BinarizeRatio, CutsBetweenBlackAndWhiteReferences) {
    const RatioCase c = GetParam();
    FrameRecord record = SizedRecord(4, 3);
    PrepareAlignmentImages(record);
    record.blackReference.setTo(c.black);
    record.whiteReference.setTo(c.white);
    // The value sits in channel 1 (green), which is the channel passed to BinarizeByRatio.
    cv::Mat frame(3, 4, CV_8UC3, cv::Scalar(0, c.colour, 0));
    // colour wraps the local frame, with no copy made.
    record.colour = frame;
    record.work.setTo(9);
    // The cut is black + (white - black) * ratio / 100. Without invert, a pixel at or above the
    // cut becomes 255. With invert, a pixel at or below it does.
    BinarizeByRatio(record, c.ratio, c.invert, {1, 1, 2, 1}, 1);
    EXPECT_EQ(record.work.at<uint8_t>(1, 1), c.expected);
    EXPECT_EQ(record.work.at<uint8_t>(1, 2), c.expected);
    EXPECT_EQ(record.work.at<uint8_t>(0, 0), 9);  // outside rect
}

// Black 40 and white 240: ratio 50 cuts at 140, ratio 25 at 90, ratio 90 at 220; out-of-range
// ratios mean 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinarizeRatio,
    ::testing::Values(RatioCase{50, false, 40, 240, 139, 0}, RatioCase{50, false, 40, 240, 140, 255},
                      RatioCase{50, true, 40, 240, 141, 0}, RatioCase{50, true, 40, 240, 140, 255},
                      RatioCase{95, false, 40, 240, 139, 0}, RatioCase{95, false, 40, 240, 140, 255},
                      RatioCase{19, false, 40, 240, 139, 0}, RatioCase{25, true, 40, 240, 91, 0},
                      RatioCase{25, true, 40, 240, 90, 255}, RatioCase{90, false, 40, 240, 219, 0}, RatioCase{90, false, 40, 240, 220, 255},
                      RatioCase{20, false, 40, 240, 79, 0}, RatioCase{50, false, 240, 40, 0, 255},
                      RatioCase{50, false, 100, 100, 0, 255}));

TEST(BinarizeByRatio, DoesNothingWithoutReferencesOrWithABadChannel) {
    FrameRecord record = SizedRecord(4, 3);
    cv::Mat frame(3, 4, CV_8UC3, cv::Scalar(0, 0, 0));
    record.colour = frame;
    record.work.setTo(9);
    BinarizeByRatio(record, 50, false, record.fullRect, 1);
    PrepareAlignmentImages(record);
    record.whiteReference.setTo(200);
    record.work.setTo(9);
    // Channel 3 lies past the three colour channels, so work must keep its 9s.
    BinarizeByRatio(record, 50, false, record.fullRect, 3);
    EXPECT_EQ(cv::countNonZero(record.work != 9), 0);
}

struct NormaliseCase {
    uint8_t black, white, colour;
    uint8_t expected;
};

class NormaliseReferences : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseReferences, ScalesBlackToZeroAndWhiteToFullInsideRect) {
    const NormaliseCase c = GetParam();
    FrameRecord record = SizedRecord(4, 3);
    PrepareAlignmentImages(record);
    record.blackReference.setTo(c.black);
    record.whiteReference.setTo(c.white);
    cv::Mat frame(3, 4, CV_8UC3, cv::Scalar(0, c.colour, 0));
    record.colour = frame;
    cv::Mat out;
    // out starts empty. The call makes it frame-sized and zero outside the rectangle.
    NormaliseByReferences(record, {1, 1, 2, 1}, 1, out);
    ASSERT_EQ(out.size(), cv::Size(4, 3));
    EXPECT_EQ(out.at<uint8_t>(1, 1), c.expected);
    EXPECT_EQ(out.at<uint8_t>(1, 2), c.expected);
    EXPECT_EQ(out.at<uint8_t>(0, 0), 0);  // outside rect
}

// Black 40 and white 200: (120 - 40) * 255 / 160 = 127.5, kept as 127; darker than black is 0,
// brighter than white 255; references without contrast give 0.
INSTANTIATE_TEST_SUITE_P(Cases, NormaliseReferences,
                         ::testing::Values(NormaliseCase{40, 200, 120, 127}, NormaliseCase{40, 200, 40, 0},
                                           NormaliseCase{40, 200, 200, 255}, NormaliseCase{40, 200, 10, 0},
                                           NormaliseCase{40, 200, 250, 255}, NormaliseCase{100, 100, 150, 0},
                                           NormaliseCase{200, 40, 120, 0}));

TEST(BuildThresholdImage, AddsTheGapExcludesAndCountsHotPixels) {
    FrameRecord record = SizedRecord(4, 2);
    record.trackingRoi = {0, 0, 3, 2};  // column 3 lies outside
    record.threshold.setTo(0);
    record.background.setTo(0);
    record.threshold.at<uint8_t>(0, 0) = 255;  // excluded before the call
    record.background.at<uint8_t>(0, 0) = 17;
    cv::Mat source = (cv::Mat_<uint8_t>(2, 4) << 50, 134, 135, 10,  //
                      100, 140, 250, 0);
    // The excluded pixel (0, 0) and column 3 outside the region are skipped. Elsewhere, for
    // example, 134 + 105 = 239 stays under the limit, and 100 + 105 = 205.
    const int hot = BuildThresholdImage(record, source, 105, 240);
    // Limit 240: source + 105 above 239 is hot (135, 140 and 250).
    const cv::Mat expectedThreshold = (cv::Mat_<uint8_t>(2, 4) << 255, 239, 255, 255,  //
                                       205, 255, 255, 255);
    // Inside the region, background takes the source value. It keeps 17 at the pixel that was
    // already excluded. Column 3, outside the region, becomes 255 in both images.
    const cv::Mat expectedBackground = (cv::Mat_<uint8_t>(2, 4) << 17, 134, 135, 255,  //
                                        100, 140, 250, 255);
    EXPECT_EQ(hot, 3);
    EXPECT_EQ(cv::countNonZero(record.threshold != expectedThreshold), 0) << record.threshold;
    EXPECT_EQ(cv::countNonZero(record.background != expectedBackground), 0) << record.background;
}

TEST(BuildThresholdImage, NeverWrapsAroundTheByteRange) {
    FrameRecord record = SizedRecord(2, 1);
    record.threshold.setTo(0);
    cv::Mat source = (cv::Mat_<uint8_t>(1, 2) << 3, 250);
    // A gap of -10 clamps 3 - 10 at 0. A limit of 1000 means no pixel is hot, so 250 - 10 = 240 is
    // stored as is.
    EXPECT_EQ(BuildThresholdImage(record, source, -10, 1000), 0);
    EXPECT_EQ(record.threshold.at<uint8_t>(0, 0), 0);
    EXPECT_EQ(record.threshold.at<uint8_t>(0, 1), 240);
    record.threshold.setTo(0);
    EXPECT_EQ(BuildThresholdImage(record, source, 10, 1000), 0);
    // 250 + 10 = 260 saturates at 255 rather than wrapping to 4.
    EXPECT_EQ(record.threshold.at<uint8_t>(0, 1), 255);
}

}  // namespace
}  // namespace zp
