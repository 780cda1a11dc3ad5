// The sensor's response to the controls, its noise, and the pen spot.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "sim/board_layout.h"
#include "sim/scene_renderer.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// A desktop picture with every level from black to white, and a board, so that every part of
// the response curve is exercised.
cv::Mat MixedPicture(const DesktopSpec& d) {
    // Draws over rows 0 to 80, column by column, a BGR ramp: blue rises with x, green at half
    // that, and red falls.
    cv::Mat picture = DrawBoardPicture(d);
    for (int x = 0; x < d.width; ++x) {
        // Uses integer arithmetic, so column 0 gives 0 and the last column gives 255. Column 512
        // of 1024 gives 512 x 255 / 1023 = 127. The width must be above 1.
        const uint8_t level = static_cast<uint8_t>(x * 255 / (d.width - 1));
        cv::line(picture, {x, 0}, {x, 80}, cv::Scalar(level, level / 2, 255 - level));
    }
    return picture;
}

// Copies the scenario's controls with ExposureMode set to 0. The other helpers and tests change
// values on this copy.
SensorSettings Manual(const Scenario& s) {
    SensorSettings settings = s.device.controls;
    settings[ControlId::ExposureMode].value = 0;
    return settings;
}

// The darkest setting a gain stage uses: the threshold stage's brightness, gamma and contrast
// with the tuning controls at their range minimums.
SensorSettings Darkest(const Scenario& s) {
    SensorSettings settings = Manual(s);
    settings[ControlId::Brightness].value = settings[ControlId::Brightness].range.minimum;
    settings[ControlId::Exposure].value = settings[ControlId::Exposure].range.minimum;
    settings[ControlId::Contrast].value = 120;
    settings[ControlId::Gamma].value = 50;
    return settings;
}

// One control and two values to render it at, with low below high.
struct Raise {
    const char* name;
    ControlId id;
    int low, high;
};

// exposure_step checks that a single step, the smallest raise, still brightens over 1000 channel
// values.
const Raise kRaises[] = {
    {"exposure", ControlId::Exposure, -8, -3},
    {"exposure_step", ControlId::Exposure, -5, -4},
    {"gain", ControlId::Gain, 0, 200},
    {"brightness", ControlId::Brightness, 20, 80},
};

class RaiseTest : public ::testing::TestWithParam<Raise> {};

TEST_P(RaiseTest, NeverDarkensAPixel) {
    const Raise& r = GetParam();
    Scenario s = test::LoadShipped("noisy");  // noise on, so it must keep the order too
    // Dropping the light changes keeps the ambient fixed. The hot spot, placed in camera space,
    // adds a bright area to the frame.
    s.lightChanges.clear();
    s.hotSpots.push_back({PlaceSpace::Camera, {100, 100}, 3.0, 5.0});
    SceneRenderer renderer(s);
    renderer.SetScreen(MixedPicture(s.desktop));
    SensorSettings low = Manual(s);
    low[r.id].value = r.low;
    SensorSettings high = low;
    high[r.id].value = r.high;
    // Both frames use the same frame number and time, so only the control setting differs between
    // them.
    cv::Mat a = renderer.Render(3, 0.1, low);
    cv::Mat b = renderer.Render(3, 0.1, high);
    cv::Mat darker;
    // compare gives a 3-channel mask here. reshape(1) lets countNonZero count single channel
    // values.
    cv::compare(b, a, darker, cv::CMP_LT);
    EXPECT_EQ(cv::countNonZero(darker.reshape(1)), 0);
    cv::Mat brighter;
    cv::compare(b, a, brighter, cv::CMP_GT);
    EXPECT_GT(cv::countNonZero(brighter.reshape(1)), 1000) << "the control had no effect";
}

INSTANTIATE_TEST_SUITE_P(Controls, RaiseTest, ::testing::ValuesIn(kRaises),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Response, ClipsAtBothEnds) {
    Scenario s = test::LoadShipped("default");
    SceneRenderer renderer(s);
    renderer.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(255)));
    SensorSettings bright = Manual(s);
    bright[ControlId::Exposure].value = -1;
    bright[ControlId::Gain].value = 255;
    bright[ControlId::Brightness].value = 255;
    // The screen's middle lies at the picture's centre.
    cv::Mat frame = renderer.Render(0, 0, bright);
    EXPECT_EQ(frame.at<cv::Vec3b>(120, 160), cv::Vec3b(255, 255, 255));
    double lo = 0, hi = 0;
    cv::minMaxLoc(renderer.Render(0, 0, Darkest(s)).reshape(1), &lo, &hi);
    EXPECT_EQ(lo, 0.0);
}

TEST(Response, SameSeedSameFramesOtherSeedOtherNoise) {
    Scenario s = test::LoadShipped("noisy");
    cv::Mat picture = MixedPicture(s.desktop);
    SceneRenderer first(s), second(s);
    first.SetScreen(picture);
    second.SetScreen(picture);
    // Frame n is rendered at n / 30 s. The size check runs before memcmp, so memcmp never reads
    // past the smaller frame.
    for (uint64_t n : {0u, 1u, 57u}) {
        cv::Mat a = first.Render(n, n / 30.0, s.device.controls);
        cv::Mat b = second.Render(n, n / 30.0, s.device.controls);
        ASSERT_EQ(a.total() * a.elemSize(), b.total() * b.elemSize());
        EXPECT_EQ(std::memcmp(a.data, b.data, a.total() * a.elemSize()), 0) << "frame " << n;
    }
    EXPECT_GT(cv::norm(first.Render(1, 0, s.device.controls), first.Render(2, 0, s.device.controls),
                       cv::NORM_L1), 0.0)
        << "consecutive frames have their own noise";
    s.noise.seed += 1;
    SceneRenderer other(s);
    other.SetScreen(picture);
    EXPECT_GT(cv::norm(first.Render(0, 0, s.device.controls), other.Render(0, 0, s.device.controls),
                       cv::NORM_L1), 0.0);
}

TEST(Response, LightChangeRaisesTheAmbientOverItsRamp) {
    Scenario s = test::LoadShipped("light_change");
    SceneRenderer r(s);
    // At 40.25 s the ambient is the mean of the scenario's value and 4.0, halfway up the ramp. By
    // 50 s it has reached 4.0.
    EXPECT_DOUBLE_EQ(r.AmbientAt(10), s.response.ambient);
    EXPECT_NEAR(r.AmbientAt(40.25), (s.response.ambient + 4.0) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(r.AmbientAt(50), 4.0);
    EXPECT_DOUBLE_EQ(r.AmbientAt(80), 0.02);
    // At the tracking settings the lamp lifts the picture by well over the 50 levels a pixel
    // that the light watch needs to notice it.
    r.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(0)));
    SensorSettings track = Darkest(s);
    track[ControlId::Brightness].value = 20;
    track[ControlId::Exposure].value = -5;
    EXPECT_GT(cv::mean(r.Render(0, 50, track))[2], cv::mean(r.Render(0, 10, track))[2] + 60);
}

// Intensity-weighted centroid of the red channel above a threshold, near a point.
cv::Point2d Centroid(const cv::Mat& frame, cv::Point2d near, int threshold) {
    // Sums over a 17 x 17 window around the truncated point and skips pixels outside the frame.
    // Two pixels at x = 10 and 11 with red 100 and 300 give x = (1000 + 3300) / 400 = 10.75. If no
    // pixel is above the threshold, it returns (-1, -1).
    double sw = 0, sx = 0, sy = 0;
    for (int y = static_cast<int>(near.y) - 8; y <= static_cast<int>(near.y) + 8; ++y) {
        for (int x = static_cast<int>(near.x) - 8; x <= static_cast<int>(near.x) + 8; ++x) {
            if (x < 0 || y < 0 || x >= frame.cols || y >= frame.rows) continue;
            const int v = frame.at<cv::Vec3b>(y, x)[2];
            if (v <= threshold) continue;
            sw += v;
            sx += v * x;
            sy += v * y;
        }
    }
    return sw > 0 ? cv::Point2d(sx / sw, sy / sw) : cv::Point2d(-1, -1);
}

TEST(PenSpot, CentroidLiesWithinATenthOfAPixelOfItsProjection) {
    Scenario s = test::LoadShipped("default");
    PenSegment still;
    still.kind = PenSegmentKind::Points;
    // Positions chosen to land at assorted sub-pixel offsets all over the screen.
    still.points = {{0.0, {100.3, 90.7}, true},  {1.0, {511.0, 383.0}, true}, {2.0, {900.6, 700.2}, true},
                    {3.0, {250.25, 610.9}, true}, {4.0, {780.8, 150.1}, true}, {5.0, {780.8, 150.1}, true}};
    // The last point repeats the one at 4 s so the pen is still lit at t = 4. At a segment's final
    // point time the pen is unlit.
    s.penPath = {still};
    SceneRenderer renderer(s);
    renderer.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(255)));
    SensorSettings track = Darkest(s);
    track[ControlId::Brightness].value = 20;
    track[ControlId::Exposure].value = -5;
    for (double t : {0.0, 1.0, 2.0, 3.0, 4.0}) {
        FrameTruth truth;
        cv::Mat frame = renderer.Render(static_cast<uint64_t>(t), t, track, &truth);
        ASSERT_TRUE(truth.penVisible) << "t=" << t;
        // Pixels at or below 12 carry no weight.
        cv::Point2d c = Centroid(frame, truth.penCamera, 12);
        EXPECT_LT(cv::norm(c - truth.penCamera), 0.1) << "t=" << t << " centroid " << c << " truth "
                                                      << truth.penCamera;
    }
}

TEST(PenSpot, StaysAboveTheBackgroundAtTheDarkestGainStage) {
    Scenario s = test::LoadShipped("default");
    PenSegment still;
    still.kind = PenSegmentKind::Still;
    still.from = {512, 384};
    still.duration = 5;
    s.penPath = {still};
    // A white screen in a lit room: the brightest background there is.
    s.response.ambient = 1.0;
    SceneRenderer renderer(s);
    renderer.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(255)));
    FrameTruth truth;
    cv::Mat frame = renderer.Render(0, 1.0, Darkest(s), &truth);
    ASSERT_TRUE(truth.penVisible);
    // Rounds the projected pen position to the nearest pixel.
    const cv::Point spot(static_cast<int>(std::lround(truth.penCamera.x)),
                         static_cast<int>(std::lround(truth.penCamera.y)));
    cv::Mat red;
    cv::extractChannel(frame, red, 2);
    // The mask is 255 everywhere except a filled radius-6 disk at the spot. minMaxLoc then finds
    // the brightest red value away from the spot, and the spot must beat it by over 100.
    cv::Mat away(red.size(), CV_8U, cv::Scalar(255));
    cv::circle(away, spot, 6, cv::Scalar(0), cv::FILLED);
    double background = 0;
    cv::minMaxLoc(red, nullptr, &background, nullptr, nullptr, away);
    EXPECT_GT(red.at<uint8_t>(spot), background + 100);
}

}  // namespace
}  // namespace zp::sim
