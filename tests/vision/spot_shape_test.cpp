/*
 * Checks the blob-shape helpers against painted frames: BandTest's pass and measured spans,
 * RowSpan and ColumnSpan's first-to-last bright extent, Probe's single-pixel brightness code, and
 * ProbeSurroundings' four-sided probe count. Each test builds a fresh Scene, paints bright
 * rectangles into its green channel, adjusts the record where needed, then calls one helper on
 * channel kGreen and compares the result with hand-worked figures.
 */
#include <gtest/gtest.h>

#include "vision/spot_shape.h"

namespace zp {
namespace {

// A 60 x 40 frame, dark (10) with threshold 100, tracking region the whole frame, and bright
// (200) rectangles painted into the green channel.
struct Scene {
    // cv::Mat takes rows then columns, so this is 40 rows by 60 columns: x runs 0..59 and y 0..39.
    cv::Mat frame{40, 60, CV_8UC3, cv::Scalar(10, 10, 10)};
    FrameRecord record;

    Scene() {
        // Assigning a cv::Mat shares its pixel buffer, so rectangles painted into frame later are
        // seen through record.colour.
        record.colour = frame;
        // One threshold per pixel; the Probe test overwrites single entries of it.
        record.threshold = cv::Mat(40, 60, CV_8UC1, cv::Scalar(100));
        record.trackingRoi = {0, 0, 60, 40};
    }
    // Writes only channel 1, through an ROI view of the shared buffer, leaving blue and red at 10;
    // levels 150 and 200 both clear the threshold of 100.
    void Paint(cv::Rect r, uint8_t level = 200) { frame(r).setTo(cv::Scalar(10, level, 10)); }
};

// OpenCV's BGR order puts green at index 1.
constexpr int kGreen = 1;

struct BandCase {
    const char* name;
    cv::Rect bright;
    int band;
    bool pass;
    // Expected spans[0] and spans[1]; -1 marks a span the case expects BandTest to leave
    // unmeasured.
    int span0, span1;
};

class Band : public ::testing::TestWithParam<BandCase> {};

TEST_P(Band, FailsOnlyWhatIsThickBothWays) {
    const BandCase c = GetParam();
    Scene s;
    s.Paint(c.bright);
    // The painted rectangle doubles as the blob's bounding box.
    const BandResult r = BandTest(s.record, kGreen, c.band, c.bright);
    EXPECT_EQ(r.pass, c.pass);
    EXPECT_EQ(r.spans[0], c.span0);
    EXPECT_EQ(r.spans[1], c.span1);
}

// The cases fail only where the bright box reaches the band both ways: 30x30 and 50x25 against
// band 20 fail with both spans measured, the 60x5 streak passes with only its row span of 60, and
// the 5x5 spot, the 4x36 column and band 0 pass with neither. The name generator makes each case's
// name its test name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Band,
    ::testing::Values(BandCase{"streak60x5", {0, 10, 60, 5}, 20, true, 60, -1},
                      BandCase{"square30", {10, 5, 30, 30}, 20, false, 30, 30},
                      BandCase{"smallSpot", {10, 10, 5, 5}, 20, true, -1, -1},
                      BandCase{"bandZero", {10, 5, 30, 30}, 0, true, -1, -1},
                      BandCase{"tallThin", {10, 2, 4, 36}, 20, true, -1, -1},
                      BandCase{"wideButThinRows", {2, 10, 50, 25}, 20, false, 50, 25}),
    [](const ::testing::TestParamInfo<BandCase>& p) { return std::string(p.param.name); });

TEST(RowAndColumnSpan, MeasureFirstToLastBrightInclusive) {
    Scene s;
    // Two bright pixels on row 7 at x 5 and x 12: the full-width row span is 12 - 5 + 1 = 8; a
    // region starting at x 6 holds only x 12, giving 1; row 8 has none, giving 0; column 5 holds
    // only y 7, giving 1.
    s.Paint({5, 7, 1, 1});
    s.Paint({12, 7, 1, 1});
    EXPECT_EQ(RowSpan(s.record, kGreen, {0, 0, 60, 40}, 7), 8);
    EXPECT_EQ(RowSpan(s.record, kGreen, {6, 0, 20, 40}, 7), 1);
    EXPECT_EQ(RowSpan(s.record, kGreen, {0, 0, 60, 40}, 8), 0);
    EXPECT_EQ(ColumnSpan(s.record, kGreen, {0, 0, 60, 40}, 5), 1);
}

TEST(RowAndColumnSpan, DoNotLookAtTheRegionsBordersOrOutsideTheImage) {
    Scene s;
    // Everything is bright, so a nonzero span can only come from a line the helpers accept.
    s.Paint({0, 0, 60, 40});
    // The region covers x 10..39 and y 5..24; rows 5 and 25 and columns 10 and 40 are its edges,
    // expected to read 0 just like lines off the 60 x 40 image, while row 6 spans all 60 columns
    // and column 11 all 40 rows.
    s.record.trackingRoi = {10, 5, 30, 20};
    const cv::Rect all(0, 0, 60, 40);
    struct Case {
        int line;
        int row, column;
    };
    for (const Case& c : {Case{5, 0, 60}, Case{25, 0, 60}, Case{-3, 0, 0}, Case{40, 0, 0}, Case{1000, 0, 0},
                          Case{6, 60, 40}}) {
        EXPECT_EQ(RowSpan(s.record, kGreen, all, c.line), c.row) << c.line;
    }
    for (const Case& c : {Case{10, 0, 0}, Case{40, 0, 0}, Case{-1, 0, 0}, Case{60, 0, 0}, Case{11, 0, 40}}) {
        EXPECT_EQ(ColumnSpan(s.record, kGreen, all, c.line), c.column) << c.line;
    }
    // Channels 3 and -1 lie outside the three-channel image; both are expected to give span 0.
    EXPECT_EQ(RowSpan(s.record, 3, all, 6), 0);
    EXPECT_EQ(ColumnSpan(s.record, -1, all, 11), 0);
}

TEST(BandTest, AFlatBlobAtTheImageEdgeReadsNoLineOutsideIt) {
    Scene s;
    // A blob two rows tall lying along the top edge.
    s.Paint({0, 0, 60, 2});
    // yc - half lies above the image: read as no bright pixel.
    const BandResult r = BandTest(s.record, kGreen, 10, {0, 0, 60, 2});
    EXPECT_TRUE(r.pass);
}

TEST(Probe, ScalesTheThresholdAndKeepsItsLowEightBits) {
    struct Case {
        int threshold, ratio, colour;
        bool onBorder;
        int expected;
    };
    // The cases expect 2 when green exceeds threshold * ratio / 100, 1 when it does not, and 0
    // whenever onBorder is set: 100 at 100 % cuts at 100, so 101 reads 2 and 100 reads 1; at 50 %
    // the cut is 50.
    for (const Case& c : {Case{100, 100, 101, false, 2}, Case{100, 100, 100, false, 1}, Case{100, 50, 51, false, 2},
                          Case{100, 50, 50, false, 1}, Case{200, 150, 45, false, 2},  // 300 -> 44
                          Case{200, 150, 44, false, 1}, Case{255, 100, 255, false, 1}, Case{100, 100, 255, true, 0},
                          Case{199, 101, 200, false, 1}}) {  // 20099 / 100 = 200 (truncated)
        Scene s;
        // at<>() takes (row, column), so this is the pixel Probe reads at x 4, y 3.
        s.record.threshold.at<uint8_t>(3, 4) = static_cast<uint8_t>(c.threshold);
        s.frame.at<cv::Vec3b>(3, 4)[kGreen] = static_cast<uint8_t>(c.colour);
        EXPECT_EQ(Probe(s.record, kGreen, 4, 3, c.onBorder, c.ratio), c.expected)
            << c.threshold << " x " << c.ratio << "% against " << c.colour;
    }
    Scene s;
    // x -1 and x 60 fall off the image and channel 5 is out of range; all three are expected to
    // read 1, the dark answer.
    EXPECT_EQ(Probe(s.record, kGreen, -1, 0, false, 100), 1);
    EXPECT_EQ(Probe(s.record, kGreen, 60, 0, false, 100), 1);
    EXPECT_EQ(Probe(s.record, 5, 1, 1, false, 100), 1);
}

TEST(ProbeSurroundings, BrightOnTwoSidesAndOnTheBorderOfTheOtherTwoCounts) {
    Scene s;
    s.record.trackingRoi = {0, 0, 60, 40};
    // 150 clears the threshold of 100 at ratio 100.
    s.Paint({0, 0, 60, 40}, 150);  // bright surroundings
    SpotRecord spot;
    spot.rect = {0, 0, 4, 4};  // touches the left and top of the region
    EXPECT_TRUE(ProbeSurroundings(s.record, kGreen, spot, 100, 4));
    // Probes run left, bottom, right, top: left and top sit on the region's border and read 0,
    // bottom and right read bright 2, and two bright plus two on the border are expected to meet
    // need 4.
    EXPECT_EQ(spot.probes, (std::array<int32_t, 4>{0, 2, 2, 0}));
    EXPECT_EQ(spot.brightProbes, 2);
}

TEST(ProbeSurroundings, AnswersFromTheProbeCounts) {
    struct Case {
        const char* name;
        cv::Rect spot;
        std::vector<cv::Rect> bright;
        int ratio, need;
        bool expected;
        int brightProbes;
    };
    // Probes of spot {20, 10, 6, 6}: left (20, 13), bottom (23, 16), right (26, 13), top (23, 10).
    const std::vector<Case> cases{
        {"allDark", {20, 10, 6, 6}, {}, 100, 4, false, 0},
        {"allBright", {20, 10, 6, 6}, {{0, 0, 60, 40}}, 100, 4, true, 4},
        {"threeBright", {20, 10, 6, 6}, {{0, 0, 60, 13}, {26, 0, 34, 40}, {23, 16, 1, 1}}, 100, 4, false, 3},
        {"threeBrightNeedThree", {20, 10, 6, 6}, {{0, 0, 60, 13}, {26, 0, 34, 40}, {23, 16, 1, 1}}, 100, 3, true, 3},
        {"ratioZero", {20, 10, 6, 6}, {{0, 0, 60, 40}}, 0, 4, false, -7},
        {"needZero", {20, 10, 6, 6}, {{0, 0, 60, 40}}, 100, 0, false, -7},
        {"borderOnlyNoBright", {0, 0, 60, 40}, {}, 100, 4, false, 0},
    };
    // In threeBright, rows 0..12 light the top probe at y 10 but not the left at y 13, columns
    // from 26 light the right, and one pixel lights the bottom: 3 bright, so need 4 fails and need
    // 3 passes; borderOnlyNoBright's spot covers the whole region with nothing bright.
    for (const Case& c : cases) {
        Scene s;
        for (const cv::Rect& r : c.bright) {
            s.Paint(r, 150);
        }
        SpotRecord spot;
        spot.rect = c.spot;
        // Sentinel: ratioZero and needZero expect it left at -7, answering false without writing a
        // count; every other case overwrites it.
        spot.brightProbes = -7;
        EXPECT_EQ(ProbeSurroundings(s.record, kGreen, spot, c.ratio, c.need), c.expected) << c.name;
        EXPECT_EQ(spot.brightProbes, c.brightProbes) << c.name;
    }
}

}  // namespace
}  // namespace zp
