/*
 * Checks the tracking arithmetic and the whole frame step on generated camera pictures.
 * ApplyScreenCorrection and WeightedCentroid are checked against values worked out by hand. The
 * light reference tests place and baseline the corner points first, then run LightChanged for 101
 * frames. TrackFrame runs through a PenFixture that supplies the picture, thresholds, lens model
 * and host. The fixture starts tracking once in SetUp, and again in tests that change parameters
 * or references first.
 */
#include <gtest/gtest.h>

#include "pen_fixture.h"
#include "vision/image_ops.h"
#include "workflows/light_reference.h"
#include "workflows/screen_mapping.h"
#include "workflows/tracking.h"

namespace zp {
namespace {

using test::PenFixture;

// ---- Screen correction ---------------------------------------------------------------------

TEST(ScreenCorrection, WithoutDistortionTermsThePointStaysEvenWithOffsets) {
    // A value-initialised correction returns the point unchanged, and so does one that sets only
    // the focal lengths and offsets: with every distortion term at zero, ox and oy are not added
    // either.
    ScreenCorrection none{};
    EXPECT_EQ(ApplyScreenCorrection(none, {123.5f, 45.25f}), cv::Point2f(123.5f, 45.25f));
    ScreenCorrection offsetsOnly{};
    offsetsOnly.fx = 512.0f;
    offsetsOnly.fy = 384.0f;
    offsetsOnly.ox = 7.0f;
    offsetsOnly.oy = -3.0f;
    EXPECT_EQ(ApplyScreenCorrection(offsetsOnly, {123.5f, 45.25f}), cv::Point2f(123.5f, 45.25f));
}

TEST(ScreenCorrection, RadialTermAndOffsetsByHand) {
    ScreenCorrection c{};
    c.fx = c.fy = 100.0f;
    c.k1 = 0.5f;
    c.ox = 3.0f;
    c.oy = -2.0f;
    // u = 1, v = 0, r2 = 1, radial = 1.5.
    const cv::Point2f p = ApplyScreenCorrection(c, {100.0f, 0.0f});
    // x = 100 × 1 × 1.5 + 3 = 153, and y = 100 × 0 × 1.5 − 2 = −2, so the offsets are added once a
    // radial term is present.
    EXPECT_FLOAT_EQ(p.x, 153.0f);
    EXPECT_FLOAT_EQ(p.y, -2.0f);
}

TEST(ScreenCorrection, ZeroFocalLengthCountsAsOneTenth) {
    ScreenCorrection c{};
    c.fx = 0.0f;
    c.fy = 100.0f;
    c.k1 = 1.0f;
    // fx' = 0.1: u = 1, v = 0, r2 = 1, radial = 2 -> x = 0.1 * 2.
    const cv::Point2f p = ApplyScreenCorrection(c, {0.1f, 0.0f});
    EXPECT_FLOAT_EQ(p.x, 0.2f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

// ---- Centroid --------------------------------------------------------------------------------

TEST(SpotCentroid, WeightedByIntensity) {
    cv::Mat colour(40, 40, CV_8UC3, cv::Scalar::all(0));
    colour.at<cv::Vec3b>(20, 10)[2] = 100;
    colour.at<cv::Vec3b>(20, 12)[2] = 255;
    // Channel 2 is red in OpenCV's BGR order. The rectangle covers columns 8 to 15 and rows 18 to
    // 23, so it holds both lit pixels; at() takes the row first, so (20, 10) is x = 10, y = 20.
    const SpotCentroid c = WeightedCentroid(colour, {8, 18, 8, 6}, 2, 0);
    // Weights 100 and 255: (1000 + 3060) / 355 ≈ 11.44, and both pixels share row 20, so y is
    // exactly 20.
    EXPECT_FLOAT_EQ(c.centre.x, (100.0f * 10 + 255.0f * 12) / 355.0f);
    EXPECT_FLOAT_EQ(c.centre.y, 20.0f);
}

TEST(SpotCentroid, NoLitPixelGivesTheRectanglesCentre) {
    cv::Mat colour(40, 40, CV_8UC3, cv::Scalar::all(0));
    // With nothing lit the result is x + w / 2 and y + h / 2: 4 + 2.5 = 6.5 and 6 + 1.5 = 7.5. An
    // empty rectangle at the origin gives (0, 0).
    EXPECT_EQ(WeightedCentroid(colour, {4, 6, 5, 3}, 2, 128).centre, cv::Point2f(6.5f, 7.5f));
    EXPECT_EQ(WeightedCentroid(colour, {0, 0, 0, 0}, 2, 128).centre, cv::Point2f(0.0f, 0.0f));
}

TEST(SpotCentroid, NoiseIsTheRedOfTheUnlitPixels) {
    cv::Mat colour(10, 10, CV_8UC3, cv::Scalar(0, 0, 200));
    colour.at<cv::Vec3b>(5, 5)[1] = 255;
    // Searching red, no pixel is unlit: no noise.
    EXPECT_EQ(WeightedCentroid(colour, {0, 0, 10, 10}, 2, 128).noise, 0);
    // Searching green, 99 unlit pixels read red 200.
    EXPECT_EQ(WeightedCentroid(colour, {0, 0, 10, 10}, 1, 128).noise, 200);
    // With a threshold of 0 the same picture reports no noise.
    EXPECT_EQ(WeightedCentroid(colour, {0, 0, 10, 10}, 1, 0).noise, 0);
}

// ---- Light references ----------------------------------------------------------------------

struct LightCase {
    const char* name;
    int32_t refs;
    // Applied to the red channel of a plus-shaped cross: the centre pixel and its four neighbours.
    std::array<int, 4> brighterPerPixel;  // added to each reference's five pixels
    // Passed as LightChanged's variance argument; the cases try values either side of it, equal to
    // it, and 0.
    int32_t spyVariance;
    bool changed;
};

class LightTest : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightTest, OnlyTheHundredAndFirstFrameTests) {
    const LightCase& c = GetParam();
    cv::Mat colour(100, 100, CV_8UC3, cv::Scalar::all(100));
    LightReferences refs;
    const std::array<cv::Point, 4> at{cv::Point(10, 10), cv::Point(80, 10), cv::Point(10, 80), cv::Point(80, 80)};
    // Each reference gets zero width and height; only as many slots as refs are filled.
    for (int32_t i = 0; i < c.refs; ++i) refs.points[static_cast<std::size_t>(i)] = {at[i].x, at[i].y, 0, 0};
    refs.count = c.refs;
    // Baselines are taken while the whole picture reads 100, before any reference is brightened.
    TakeLightBaselines(refs, colour, 2);
    for (int32_t i = 0; i < c.refs; ++i) {
        const cv::Point p = at[static_cast<std::size_t>(i)];
        for (const cv::Point d : {cv::Point(0, 0), cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
            // Every case stays between 40 and 190, so the cast to uint8_t never wraps.
            colour.at<cv::Vec3b>(p + d)[2] = static_cast<uint8_t>(100 + c.brighterPerPixel[static_cast<std::size_t>(i)]);
        }
    }
    // The first 100 calls report no change even in the brightened cases; only the 101st compares
    // against the baselines.
    for (int frame = 0; frame < 100; ++frame) EXPECT_FALSE(LightChanged(refs, colour, 2, c.spyVariance, 100));
    EXPECT_EQ(LightChanged(refs, colour, 2, c.spyVariance, 100), c.changed);
    // The counter is back at 0 after the testing call, so the next test comes 100 frames later.
    EXPECT_EQ(refs.frameCounter, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, LightTest,
    ::testing::Values(LightCase{"TwoOfFourBrighterEndTracking", 4, {51, 51, 0, 0}, 50, true},
                      LightCase{"OneIsNotEnough", 4, {80, 0, 0, 0}, 50, false},
                      LightCase{"ExactlySpyVarianceIsNotAChange", 4, {50, 50, 50, 50}, 50, false},
                      LightCase{"DarkerNeverCounts", 4, {-60, -60, -60, -60}, 50, false},
                      LightCase{"FewerThanThreeReferencesNeverTest", 2, {90, 90, 0, 0}, 50, false},
                      LightCase{"ZeroVarianceNeverTests", 4, {90, 90, 90, 90}, 0, false}),
    [](const ::testing::TestParamInfo<LightCase>& p) { return std::string(p.param.name); });

TEST(LightReferences, CandidatesOnTheRightOrBottomEdgeOfTheBoundsAreNotPlaced) {
    std::array<cv::Point, 16> border{};
    border[0] = {20, 20};
    border[4] = {98, 20};   // + (2, 2) lands on the right edge 100
    border[12] = {20, 80};
    border[8] = {90, 80};
    LightReferences refs;
    // The expected order shows point 12 is visited before point 8: refs[1] is 12 and refs[2] is 8,
    // while point 4 is left out.
    PlaceLightReferences(refs, border, EdgeRect{0, 0, 100, 100}, 50, 100);
    ASSERT_EQ(refs.count, 3);
    EXPECT_EQ(refs.points[0].x, 18);
    EXPECT_EQ(refs.points[1].x, 18);  // point 12 - (2, 2)
    EXPECT_EQ(refs.points[2].x, 92);  // point 8 + (2, -2)
    // A zero in either of the last two arguments places no reference, and count drops back to 0.
    PlaceLightReferences(refs, border, EdgeRect{0, 0, 100, 100}, 0, 100);
    EXPECT_EQ(refs.count, 0);
    PlaceLightReferences(refs, border, EdgeRect{0, 0, 100, 100}, 50, 0);
    EXPECT_EQ(refs.count, 0);
}

// ---- TrackFrame ------------------------------------------------------------------------------

class TrackFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.frame.trackingRoi = {32, 24, 256, 192};
        // The mode is set to tracking before StartTracking, and the lens offsets are changed after
        // it.
        f.host.modes.ResetToTracking();
        StartTracking(f.ctx, f.st);
        f.FlatThreshold(60);
        LensModel lens = f.model.Lens();
        // offsetA and offsetB differ in both axes, so the first test can tell from the result
        // which one was applied.
        lens.offsetA = {1.0f, 2.0f};
        lens.offsetB = {-3.0f, -4.0f};
        f.model.SetLens(lens);
    }
    PenFixture f;
};

TEST_F(TrackFrameTest, SpotIsMappedWithAspectDivideAndLensOffset) {
    // The 7 × 7 rectangle from (97, 77) is centred at (100, 80). The stated screen point equals
    // (100 − 32) × 4 and (80 − 24) × 4, using the tracking ROI's origin.
    f.Spot({97, 77, 7, 7}, 255);  // centre (100, 80) -> screen (272, 224)
    EXPECT_EQ(TrackFrame(f.ctx, f.st), kTrackFound);
    // 272 + 1 and 224 + 2: offsetA is added.
    EXPECT_NEAR(f.st.tracking.trackedPoint.x, 273.0f, 1e-3);
    EXPECT_NEAR(f.st.tracking.trackedPoint.y, 226.0f, 1e-3);

    f.aspect.factor = 2.0f;  // plane x is twice screen x
    // With fewPointsModel set, offsetB (−3, −4) applies instead of offsetA, and x is divided by
    // the aspect factor: 272 / 2 − 3 = 133, 224 − 4 = 220.
    f.st.align.fewPointsModel = 1;
    EXPECT_EQ(TrackFrame(f.ctx, f.st), kTrackFound);
    EXPECT_NEAR(f.st.tracking.trackedPoint.x, 136.0f - 3.0f, 1e-3);
    EXPECT_NEAR(f.st.tracking.trackedPoint.y, 224.0f - 4.0f, 1e-3);
}

TEST_F(TrackFrameTest, NoSpotClearsThePreviousScreenPoint) {
    f.Spot({97, 77, 7, 7}, 255);
    ASSERT_EQ(TrackFrame(f.ctx, f.st), kTrackFound);
    // A black frame gives no spot, and the previous screen point becomes (−1, −1).
    f.Paint(0);
    EXPECT_EQ(TrackFrame(f.ctx, f.st), kTrackNoSpot);
    EXPECT_EQ(f.st.tracking.previous.screenPoint, cv::Point2f(-1.0f, -1.0f));
}

TEST_F(TrackFrameTest, NoisySurroundingsRejectTheSpotAndKeepThePreviousOne) {
    // Stage 1 searches green, and the spot's surroundings may average at most 128.
    f.param.maxAveNoise = 128;
    f.param.thresholdStages[1].channel = kChannelGreen;
    // Tracking starts again after the parameter change.
    StartTracking(f.ctx, f.st);
    f.Spot({97, 77, 7, 7}, 255, kChannelGreen);
    // On the first frame the background is black, so the green spot's surroundings read no red and
    // the spot is accepted.
    ASSERT_EQ(TrackFrame(f.ctx, f.st), kTrackFound);
    const cv::Point2f before = f.st.tracking.previous.screenPoint;
    // The spot's grown rectangle holds unlit green pixels whose red is bright.
    f.pixels.setTo(cv::Scalar(0, 0, 250));
    f.Spot({97, 77, 7, 7}, 255, kChannelGreen);
    EXPECT_EQ(TrackFrame(f.ctx, f.st), kTrackNoSpot);
    // A rejected spot leaves the previous screen point as it was, unlike the black frame, which
    // clears it.
    EXPECT_EQ(f.st.tracking.previous.screenPoint, before);
}

TEST_F(TrackFrameTest, LightChangeAtTheCornersEndsTrackingWithItsMessage) {
    std::array<cv::Point, 16> border{};
    border[0] = {40, 30};
    border[4] = {270, 30};
    border[12] = {40, 200};
    border[8] = {270, 200};
    // Four corner candidates inside the search bounds, with the same last two arguments as the
    // placement test, place all four references.
    PlaceLightReferences(f.st.tracking.light, border, f.st.tracking.searchBounds, 50, 100);
    ASSERT_EQ(f.st.tracking.light.count, 4);
    StartTracking(f.ctx, f.st);  // baselines from the first tracked frame
    // Brightness 200 stays below the flat threshold of 250, and so does the first 20.
    f.FlatThreshold(250);
    f.Paint(20);
    int32_t result = kTrackNoSpot;
    // Baselines come from the first frame at 20. LightChanged tests only on its 101st call, so 101
    // frames are enough to reach the result, and the loop stops there.
    for (int frame = 0; frame < 101 && result != kTrackLightChanged; ++frame) {
        result = TrackFrame(f.ctx, f.st);
        if (frame == 0) f.Paint(200);  // the room lights up after the baselines were taken
    }
    EXPECT_EQ(result, kTrackLightChanged);
    // Ending tracking this way also leaves the light-change message with the host.
    EXPECT_EQ(f.host.lastMessageId.Load(), workflow_text::kLightChanged);
}

}  // namespace
}  // namespace zp
