/*
 * Checks the spot finder's flood fill and blob scan against OpenCV's 4-connected
 * connectedComponentsWithStats, on random and hand-drawn images. Small parameterised cases then
 * pin down the seed-scan bounds, strict thresholds and minimum area. The later tests build blob
 * lists by hand with MakeBlob and check merging, filtering, picking by area or distance, and
 * choosing a single spot with or without a previous SpotRecord. Most fill tests hand in a clone,
 * since the calls under test set every filled pixel to zero, and the untouched image serves as the
 * reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/spot_finder.h"

namespace zp {
namespace {

// The 4-connected region of pixels >= level holding the seed, by OpenCV's labelling.
struct Region {
    // Bounding box and pixel count of the component, as OpenCV reports them.
    cv::Rect rect;
    int area = 0;
};

// The seed must lie on a pixel >= level. Otherwise its label is 0, the background, and the result
// describes the background.
Region ComponentAt(const cv::Mat& image, cv::Point seed, int level) {
    cv::Mat labels, stats, centroids;
    // image >= level is a 0/255 mask. Connectivity 4 is what SeedFill's rect and area are compared
    // against.
    cv::connectedComponentsWithStats(image >= level, labels, stats, centroids, 4);
    const int label = labels.at<int>(seed);
    return {cv::Rect(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                     stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT)),
            stats.at<int>(label, cv::CC_STAT_AREA)};
}

TEST(SeedFill, MatchesOpenCvLabellingOnRandomShapes) {
    cv::RNG rng(42);
    for (int trial = 0; trial < 40; ++trial) {
        cv::Mat image(60, 80, CV_8UC1);
        rng.fill(image, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(image, image, cv::Size(7, 7), 2.0);  // grow connected shapes with holes
        // RNG::uniform excludes its upper bound, so the level is 110 to 149.
        const int level = rng.uniform(110, 150);
        cv::Point seed(-1, -1);
        // Makes up to 1000 random picks for a pixel at or above level; a trial that finds none is
        // skipped, not failed.
        for (int tries = 0; tries < 1000 && seed.x < 0; ++tries) {
            const cv::Point p(rng.uniform(0, 80), rng.uniform(0, 60));
            if (image.at<uint8_t>(p) >= level) {
                seed = p;
            }
        }
        if (seed.x < 0) {
            continue;
        }
        const Region expected = ComponentAt(image, seed, level);
        // SeedFill writes zeros into the pixels it fills, so it works on a clone while image stays
        // the reference.
        cv::Mat filled = image.clone();
        const FillResult r = SeedFill(filled, image.size(), seed.x, seed.y, level);
        EXPECT_EQ(r.rect, expected.rect) << "trial " << trial;
        EXPECT_EQ(r.area, expected.area) << "trial " << trial;
        // Exactly the region's pixels became 0.
        EXPECT_EQ(cv::countNonZero((image >= level) & (filled == 0)), expected.area);
        // Every changed pixel is a nonzero one turned to 0: the fill writes nothing but zeros.
        EXPECT_EQ(cv::countNonZero(filled != image), cv::countNonZero((image != 0) & (filled == 0)));
    }
}

TEST(SeedFill, GetsTheWholeRectangleOfAShapeReachingLeftAndAboveTheSeed) {
    // A U shape seeded at the bottom of its right arm.
    cv::Mat image(10, 10, CV_8UC1, cv::Scalar(0));
    image(cv::Rect(1, 1, 2, 7)).setTo(200);
    image(cv::Rect(1, 7, 8, 2)).setTo(200);
    image(cv::Rect(7, 2, 2, 6)).setTo(200);
    const FillResult r = SeedFill(image, image.size(), 8, 8, 100);
    EXPECT_EQ(r.rect, cv::Rect(1, 1, 8, 8));
    // Area 38: left arm 2x7 = 14, bottom bar 8x2 = 16 less the 2 pixels it shares with the arm,
    // right arm 2x6 = 12 less the 2 it shares with the bar. The rectangle spans x and y from 1 to
    // 8.
    EXPECT_EQ(r.area, 14 + 16 - 2 + 12 - 2);
    EXPECT_EQ(cv::countNonZero(image), 0);
}

TEST(SeedFill, ALevelOfZeroEndsAndTakesTheNonZeroRegion) {
    cv::Mat image(5, 5, CV_8UC1, cv::Scalar(0));
    image(cv::Rect(1, 1, 2, 2)).setTo(3);
    // Every pixel passes >= 0, yet the fill must stop at the zero pixels and end with the 2x2
    // block of threes.
    const FillResult r = SeedFill(image, image.size(), 1, 1, 0);
    EXPECT_EQ(r.area, 4);
    EXPECT_EQ(r.rect, cv::Rect(1, 1, 2, 2));
}

TEST(SeedFill, StaysInsideTheImageWhateverTheSeedOrSize) {
    cv::Mat image(4, 4, CV_8UC1, cv::Scalar(255));
    // Seeds left of, right of, below and far past the 4x4 image all give an empty fill, even with
    // a size claiming 50x50.
    for (const cv::Point seed : {cv::Point(-1, 0), cv::Point(4, 0), cv::Point(0, 4), cv::Point(100, 100)}) {
        cv::Mat copy = image.clone();
        EXPECT_EQ(SeedFill(copy, {50, 50}, seed.x, seed.y, 1).area, 0) << seed;
    }
    cv::Mat copy = image.clone();
    EXPECT_EQ(SeedFill(copy, {50, 50}, 0, 0, 1).area, 16);  // size bigger than the image: cut to it
    copy = image.clone();
    // cv::Size is width then height: 2 columns by 3 rows, 6 pixels.
    EXPECT_EQ(SeedFill(copy, {2, 3}, 0, 0, 1).area, 6);  // size smaller: bounded by it
}

// Builds a SpotFinder sized to the image with the given minimum blob area; with minArea 1 a
// one-pixel blob counts, as onePixelMinArea1 shows.
SpotFinder Finder(const cv::Mat& image, int minArea) {
    SpotFinder f;
    SetFrameSize(f, image);
    f.minArea = minArea;
    return f;
}

TEST(FindBlobs, FindsTheSameRegionsAsOpenCvInScanOrder) {
    cv::Mat image(120, 160, CV_8UC1, cv::Scalar(0));
    cv::RNG rng(3);
    for (int i = 0; i < 25; ++i) {
        cv::ellipse(image, {rng.uniform(5, 150), rng.uniform(5, 110)}, {rng.uniform(1, 9), rng.uniform(1, 6)},
                    rng.uniform(0, 180), 0, 360, cv::Scalar(rng.uniform(150, 256)), cv::FILLED);
    }
    // FindBlobs takes no seeds in a region's last row and column (see FindBlobsEdges), so these
    // are cleared. This keeps a blob reachable only from there out of both counts.
    image.row(119).setTo(0);
    image.col(159).setTo(0);
    // The threshold image is uniformly 100 and the reference mask is image > 100, so FindBlobs
    // takes only pixels strictly above the threshold.
    const cv::Mat threshold(120, 160, CV_8UC1, cv::Scalar(100));
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(image > 100, labels, stats, centroids, 4);
    SpotFinder finder = Finder(image, 1);
    cv::Mat work = image.clone();
    // Label 0 is the background, hence n - 1. Blob k must match label k + 1, so the blobs come in
    // OpenCV's label order.
    ASSERT_EQ(FindBlobs(finder, work, {0, 0, 160, 120}, threshold), n - 1);
    // finder.image ends up pointing at the Mat that was scanned.
    EXPECT_EQ(finder.image, &work);
    for (int i = 1; i < n; ++i) {
        const Blob& b = finder.blobs[static_cast<size_t>(i - 1)];
        EXPECT_EQ(b.rect, cv::Rect(stats.at<int>(i, 0), stats.at<int>(i, 1), stats.at<int>(i, 2), stats.at<int>(i, 3)));
        EXPECT_EQ(b.area, stats.at<int>(i, cv::CC_STAT_AREA));
        EXPECT_EQ(b.keep, 0);
        EXPECT_EQ(b.distance, 0.f);
    }
    // Every ellipse is at least 150, above the threshold of 100, so every bright pixel is filled
    // to zero.
    EXPECT_EQ(cv::countNonZero(work), 0);
}

struct SeedCase {
    const char* name;
    cv::Rect spot;     // bright pixels (200)
    int threshold;     // everywhere
    int minArea;
    int expectedBlobs;
    bool zeroedAfter;  // the spot's pixels are 0 afterwards
};

class FindBlobsEdges : public ::testing::TestWithParam<SeedCase> {};

TEST_P(FindBlobsEdges, FollowTheSeedRules) {
    const SeedCase c = GetParam();
    cv::Mat image(20, 30, CV_8UC1, cv::Scalar(0));
    image(c.spot).setTo(200);
    const cv::Mat threshold(20, 30, CV_8UC1, cv::Scalar(c.threshold));
    SpotFinder finder = Finder(image, c.minArea);
    // Search region: columns 0 ... 19, rows 0 ... 14 (last seed column 18, last seed row 13).
    EXPECT_EQ(FindBlobs(finder, image, {0, 0, 20, 15}, threshold), c.expectedBlobs);
    EXPECT_EQ(cv::countNonZero(image(c.spot)) == 0, c.zeroedAfter);
}

// A spot starting in column 19 or row 14 is never seeded, yet one seeded at (18, 13) is filled
// past the region's edge. 29 pixels under minArea 30 are zeroed but not counted, while exactly 30
// pixels do count.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindBlobsEdges,
    ::testing::Values(SeedCase{"inside", {5, 5, 3, 3}, 100, 1, 1, true},
                      SeedCase{"onlyInLastColumn", {19, 5, 3, 3}, 100, 1, 0, false},
                      SeedCase{"onlyInLastRow", {5, 14, 3, 3}, 100, 1, 0, false},
                      SeedCase{"reachesPastRegion", {18, 13, 5, 5}, 100, 1, 1, true},
                      SeedCase{"thresholdAt255", {5, 5, 3, 3}, 255, 1, 0, false},
                      SeedCase{"onePixelMinArea1", {5, 5, 1, 1}, 100, 1, 1, true},
                      SeedCase{"twentyNinePixelsMinArea30", {1, 5, 29, 1}, 100, 30, 0, true},
                      SeedCase{"thirtyPixelsMinArea30", {5, 5, 10, 3}, 100, 30, 1, true},
                      SeedCase{"zeroThresholdEnds", {5, 5, 3, 3}, 0, 1, 1, true}),
    [](const ::testing::TestParamInfo<SeedCase>& p) { return std::string(p.param.name); });

TEST(FindBlobs, ARegionOutsideTheImageIsNotRead) {
    cv::Mat image(10, 10, CV_8UC1, cv::Scalar(200));
    const cv::Mat threshold(10, 10, CV_8UC1, cv::Scalar(100));
    SpotFinder finder = Finder(image, 1);
    // The region is cut to the image. The whole 10x10 image, last row and column included, is one
    // blob reached from a seed inside.
    EXPECT_EQ(FindBlobs(finder, image, {-50, -50, 500, 500}, threshold), 1);
    EXPECT_EQ(finder.blobs[0].rect, cv::Rect(0, 0, 10, 10));
    // The first call has already zeroed the image, and this region lies wholly outside it anyway.
    EXPECT_EQ(FindBlobs(finder, image, {20, 20, 5, 5}, threshold), 0);
    cv::Mat empty;
    EXPECT_EQ(FindBlobs(finder, empty, {0, 0, 10, 10}, threshold), 0);
}

TEST(LargestBrightRegion, GivesTheBiggestRectangleOrNone) {
    cv::Mat image(30, 30, CV_8UC1, cv::Scalar(0));
    image(cv::Rect(2, 2, 4, 4)).setTo(150);
    image(cv::Rect(10, 10, 2, 12)).setTo(90);  // larger rectangle, dimmer
    image(cv::Rect(20, 2, 3, 3)).setTo(250);
    SpotFinder finder = Finder(image, 1);
    cv::Mat copy = image.clone();
    // Areas are 16 at 150, 24 at 90 and 9 at 250. Level 80 takes all three and the 24-pixel block
    // wins; level 100 drops the block at 90.
    EXPECT_EQ(LargestBrightRegion(finder, copy, {0, 0, 30, 30}, 80), cv::Rect(10, 10, 2, 12));
    // The call zeroes every region it fills, the smaller ones included.
    EXPECT_EQ(cv::countNonZero(copy), 0);
    copy = image.clone();
    EXPECT_EQ(LargestBrightRegion(finder, copy, {0, 0, 30, 30}, 100), cv::Rect(2, 2, 4, 4));
    copy = image.clone();
    // 250 is not above 250, so there is no region and the result is an all-zero rectangle.
    EXPECT_EQ(LargestBrightRegion(finder, copy, {0, 0, 30, 30}, 250), cv::Rect(0, 0, 0, 0));
    copy = image.clone();
    // Even at -1 the zero background is not taken as a region.
    EXPECT_EQ(LargestBrightRegion(finder, copy, {0, 0, 30, 30}, -1), cv::Rect(10, 10, 2, 12));
}

// Builds a Blob from rect, area, distance and keep, in that order; keep defaults to 1.
Blob MakeBlob(cv::Rect rect, int area, float distance = 0.f, uint8_t keep = 1) { return {rect, area, distance, keep}; }

struct MergeCase {
    const char* name;
    std::vector<cv::Rect> rects;
    int margin;
    std::vector<cv::Rect> expected;
};

class MergeNear : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeNear, JoinsBlobsWithinTwiceTheMargin) {
    const MergeCase c = GetParam();
    BlobList blobs;
    int total = 0;
    for (size_t i = 0; i < c.rects.size(); ++i) {
        // Distance i and keep i % 2 tag each blob, so the first has distance 0 and keep 0, which
        // the merged first blob must still carry.
        blobs.push_back(MakeBlob(c.rects[i], c.rects[i].area(), static_cast<float>(i), static_cast<uint8_t>(i % 2)));
        total += c.rects[i].area();
    }
    EXPECT_EQ(MergeNearBlobs(blobs, c.margin), static_cast<int>(c.expected.size()));
    ASSERT_EQ(blobs.size(), c.expected.size());
    int area = 0;
    for (size_t i = 0; i < blobs.size(); ++i) {
        EXPECT_EQ(blobs[i].rect, c.expected[i]) << i;
        area += blobs[i].area;
    }
    // Merging sums the areas, so the total is unchanged.
    EXPECT_EQ(area, total);
    EXPECT_EQ(blobs[0].distance, 0.f);  // the first blob's distance and keep stay
    EXPECT_EQ(blobs[0].keep, 0);
}

// With margin 3, a gap of 5 columns (the rect ends at x 2 and the next starts at 7) merges and a
// gap of 6 does not: gaps below twice the margin. Margin 0 merges nothing, even overlapping
// rectangles. diagonalNear's gap of 3 in both axes merges under margin 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeNear,
    ::testing::Values(
        MergeCase{"fiveColumnsApart", {{0, 0, 2, 2}, {7, 0, 2, 2}}, 3, {{0, 0, 9, 2}}},
        MergeCase{"sixColumnsApart", {{0, 0, 2, 2}, {8, 0, 2, 2}}, 3, {{0, 0, 2, 2}, {8, 0, 2, 2}}},
        MergeCase{"marginZero", {{0, 0, 2, 2}, {1, 1, 2, 2}}, 0, {{0, 0, 2, 2}, {1, 1, 2, 2}}},
        MergeCase{"diagonalNear", {{0, 0, 2, 2}, {5, 5, 2, 2}}, 2, {{0, 0, 7, 7}}},
        // The third blob is near the second only once the group has grown, but blobs passed
        // over are not looked at again: it stays apart.
        MergeCase{"passedOverStaysApart", {{0, 0, 2, 2}, {14, 0, 2, 2}, {7, 0, 2, 2}}, 3,
                  {{0, 0, 9, 2}, {14, 0, 2, 2}}},
        MergeCase{"chainInOrder", {{0, 0, 2, 2}, {6, 0, 2, 2}, {12, 0, 2, 2}}, 3, {{0, 0, 14, 2}}},
        MergeCase{"single", {{3, 3, 1, 1}}, 3, {{3, 3, 1, 1}}}),
    [](const ::testing::TestParamInfo<MergeCase>& p) { return std::string(p.param.name); });

TEST(BlobListOperations, KeepFlaggedKeepsOrder) {
    BlobList blobs{MakeBlob({0, 0, 1, 1}, 1, 0, 1), MakeBlob({1, 0, 1, 1}, 2, 0, 0), MakeBlob({2, 0, 1, 1}, 3, 0, 1)};
    // Blobs with keep 0 are dropped; the rest keep their order, and their count is returned.
    EXPECT_EQ(KeepFlagged(blobs), 2);
    EXPECT_EQ(blobs[0].area, 1);
    EXPECT_EQ(blobs[1].area, 3);
}

TEST(BlobListOperations, LargestAreaAndWithinPickTheFirstOfTheLargest) {
    BlobList blobs{MakeBlob({}, 5, 1.f), MakeBlob({}, 9, 2.f), MakeBlob({}, 9, 3.f), MakeBlob({}, 20, 50.f)};
    // The largest area, 20, is at index 3. Within distance 10 only the first three count, and of
    // the two 9s the first, index 1, wins. No blob lies within 0.5.
    EXPECT_EQ(LargestArea(blobs), 3);
    EXPECT_EQ(LargestAreaWithin(blobs, 10.f), 1);
    EXPECT_EQ(LargestAreaWithin(blobs, 0.5f), -1);
    EXPECT_EQ(LargestArea(BlobList{}), -1);
    EXPECT_EQ(LargestAreaWithin(BlobList{}, 100.f), -1);
}

TEST(BlobListOperations, KeepOnlyFallsBackToTheFirstBlob) {
    struct Case {
        int index;
        int expectedArea;
    };
    // Index 2 keeps the third blob; -1 and the out-of-range 3 fall back to the first, as 0 does.
    for (const Case& c : {Case{2, 3}, Case{-1, 1}, Case{3, 1}, Case{0, 1}}) {
        BlobList blobs{MakeBlob({}, 1), MakeBlob({}, 2), MakeBlob({}, 3)};
        KeepOnly(blobs, c.index);
        ASSERT_EQ(blobs.size(), 1u);
        EXPECT_EQ(blobs[0].area, c.expectedArea) << c.index;
    }
    BlobList one{MakeBlob({}, 7)};
    // A one-blob list keeps its blob when given an out-of-range index.
    KeepOnly(one, 5);
    EXPECT_EQ(one.size(), 1u);
}

// blobCount 1 marks a previous spot; the SpotRecord{} used below gives the no-previous-spot case.
SpotRecord PreviousSpot(cv::Rect rect, cv::Point2f centroid) {
    SpotRecord s;
    s.blobCount = 1;
    s.rect = rect;
    s.centroid = centroid;
    return s;
}

TEST(BlobListOperations, RankByDistanceKeepsThoseInsideNearestFirst) {
    const SpotRecord previous = PreviousSpot({10, 10, 10, 10}, {15.f, 15.f});
    BlobList blobs{MakeBlob({40, 40, 2, 2}, 1), MakeBlob({17, 17, 2, 2}, 2), MakeBlob({14, 14, 2, 2}, 3),
                   MakeBlob({19, 10, 2, 2}, 4)};
    EXPECT_EQ(RankByDistance(blobs, previous), 2);  // centres (18, 18) and (15, 15) lie inside; (20, 11) does not
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].area, 3);
    EXPECT_FLOAT_EQ(blobs[0].distance, 0.f);
    EXPECT_EQ(blobs[1].area, 2);
    // distance holds the squared distance from the previous centroid: (18 - 15)^2 + (18 - 15)^2 =
    // 18.
    EXPECT_FLOAT_EQ(blobs[1].distance, 18.f);

    BlobList outside{MakeBlob({40, 40, 2, 2}, 1), MakeBlob({30, 15, 2, 2}, 2)};
    EXPECT_EQ(RankByDistance(outside, previous), 0);
    ASSERT_EQ(outside.size(), 2u);  // none inside: none dropped, sorted
    // Squared distances are 257 for centre (31, 16) and 1352 for (41, 41), which puts the second
    // blob first; its keep flag comes out 0.
    EXPECT_EQ(outside[0].area, 2);
    EXPECT_EQ(outside[0].keep, 0);
}

TEST(SelectSpot, WithoutAPreviousSpotTakesTheFirstLargest) {
    BlobList blobs{MakeBlob({0, 0, 1, 1}, 5), MakeBlob({5, 0, 1, 1}, 9), MakeBlob({9, 0, 1, 1}, 9),
                   MakeBlob({20, 0, 1, 1}, 50, 0, 0)};
    SelectSpot(blobs, SpotRecord{});
    ASSERT_EQ(blobs.size(), 1u);
    // The 50-pixel blob carries keep 0 and is not chosen. Of the two 9s, the one at x 5 comes
    // first.
    EXPECT_EQ(blobs[0].rect.x, 5);
}

TEST(SelectSpot, PrefersTheNearestBlobInsideThePreviousRectangle) {
    BlobList blobs{MakeBlob({100, 100, 20, 20}, 400), MakeBlob({17, 17, 2, 2}, 4), MakeBlob({14, 14, 2, 2}, 4)};
    // The 400-pixel blob lies outside the previous rectangle. Of the two inside, centre (15, 15)
    // is at distance 0 and beats (18, 18).
    SelectSpot(blobs, PreviousSpot({10, 10, 10, 10}, {15.f, 15.f}));
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].rect.x, 14);
}

TEST(SelectSpot, OtherwiseTakesTheLargestWithinTheLimitOfSquaredDistances) {
    // Previous rectangle 3 x 4: limit 5 x 5 = 25, compared with squared distances.
    const SpotRecord previous = PreviousSpot({0, 0, 3, 4}, {1.5f, 2.f});
    // 25 is the squared diagonal 3^2 + 4^2 of the previous rectangle. The centres (4.5, 2.5),
    // (5.5, 3.5) and (8.5, 2.5) all lie right of it, so no blob is inside and the limit decides.
    BlobList blobs{MakeBlob({4, 2, 1, 1}, 2), MakeBlob({5, 3, 1, 1}, 6), MakeBlob({8, 2, 1, 1}, 90)};
    SelectSpot(blobs, previous);  // squared distances 9.25, 18.25, 49.25: the 90 is beyond
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].area, 6);

    BlobList far{MakeBlob({60, 60, 1, 1}, 2), MakeBlob({80, 80, 1, 1}, 7)};
    SelectSpot(far, previous);  // nothing within: the largest of all
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].area, 7);
}

}  // namespace
}  // namespace zp
