// Occluders: read from the scenario with one-line errors, drawn over the scene while they stand
// there (in screen or camera space), hiding the pen behind them.
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "sim/scenario_reader.h"
#include "sim/scene_renderer.h"

namespace zp::sim {
namespace {

// A camera straight in front of a 1024 x 768 screen: screen (x, y) lands on camera
// (160 + 300 (x - 512) / 1400, 120 + 300 (y - 384) / 1400). The pen rests lit at (250, 250).
std::string StraightWith(const std::string& occluders) {
    return R"({
  "desktop": {"width": 1024, "height": 768},
  "camera": {
    "lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120},
    "pose": {"rvec": [0, 0, 0], "tvec": [-512, -384, 1400]}
  },
  "noise": {"read_sigma": 0, "shot_sigma": 0},
  "pen": {"path": [{"kind": "still", "at": [250, 250], "duration": 100}]},
  "occluders": )" + occluders + "}";
}

cv::Point CameraOf(cv::Point2d screen) {
    return {static_cast<int>(std::lround(160.0 + 300.0 * (screen.x - 512.0) / 1400.0)),
            static_cast<int>(std::lround(120.0 + 300.0 * (screen.y - 384.0) / 1400.0))};
}

// A fixed exposure, so that a dark block does not make the sensor brighten the rest.
SensorSettings FixedExposure(const Scenario& s) {
    SensorSettings settings = s.device.controls;
    settings[ControlId::ExposureMode].value = 0;
    settings[ControlId::Exposure].value = -3;
    return settings;
}

double Grey(const cv::Mat& frame, cv::Point p) {
    const cv::Vec3b v = frame.at<cv::Vec3b>(p);
    return (v[0] + v[1] + v[2]) / 3.0;
}

struct BadOccluder {
    const char* occluders;
    const char* error;
};

class OccluderReading : public ::testing::TestWithParam<BadOccluder> {};

TEST_P(OccluderReading, NamesTheFieldThatIsWrong) {
    const ScenarioResult r = ParseScenarioText(StraightWith(GetParam().occluders));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, OccluderReading,
    ::testing::Values(
        BadOccluder{R"({"polygon": [[0, 0], [1, 0], [1, 1]]})", "occluders: expected an array"},
        BadOccluder{R"([{"brightness": 0.1}])", "occluders[0].polygon: missing field"},
        BadOccluder{R"([{"polygon": [[0, 0], [1, 0]]}])", "occluders[0].polygon: expected at least 3 points [x, y]"},
        BadOccluder{R"([{"polygon": [[0, 0], [1, 0], [1]]}])", "occluders[0].polygon: expected at least 3 points [x, y]"},
        BadOccluder{R"([{"polygon": [[0, 0], [1, 0], [1, 1]], "space": "room"}])",
                    "occluders[0].space: expected \"camera\" or \"screen\""},
        BadOccluder{R"([{"polygon": [[0, 0], [1, 0], [1, 1]], "brightness": 11}])",
                    "occluders[0].brightness: must lie between 0 and 10"},
        BadOccluder{R"([{"polygon": [[0, 0], [1, 0], [1, 1]], "window": [5, 5]}])",
                    "occluders[0].window: expected [from, to] in seconds, 0 <= from < to"},
        BadOccluder{R"([{"polygon": [[0, 0], [1, 0], [1, 1]]}, {"polygon": [[0, 0], [1, 0], [1, 1]], "colour": 1}])",
                    "occluders[1].colour: unknown field"}));

TEST(Occluder, ReadsScreenAndCameraPolygonsWithTheirWindows) {
    const ScenarioResult r = ParseScenarioText(StraightWith(
        R"([{"space": "screen", "polygon": [[100, 100], [400, 100], [400, 400], [100, 400]], "brightness": 0.6,
             "window": [2, 5]},
            {"polygon": [[0, 0], [10, 0], [10, 10]]}])"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.scenario.occluders.size(), 2u);
    const Occluder& a = r.scenario.occluders[0];
    EXPECT_EQ(a.space, OccluderSpace::Screen);
    EXPECT_EQ(a.polygon.size(), 4u);
    EXPECT_DOUBLE_EQ(a.brightness, 0.6);
    EXPECT_FALSE(a.ActiveAt(1.99));
    EXPECT_TRUE(a.ActiveAt(2.0));
    EXPECT_FALSE(a.ActiveAt(5.0));
    const Occluder& b = r.scenario.occluders[1];
    EXPECT_EQ(b.space, OccluderSpace::Camera);
    EXPECT_DOUBLE_EQ(b.brightness, 0.05);
    EXPECT_TRUE(b.ActiveAt(0.0));
    EXPECT_TRUE(b.ActiveAt(1e6));
}

// A dark person-sized block in front of the screen's upper left, there from 2 s until 5 s.
TEST(Occluder, HidesTheScreenAndThePenWhileItStandsThere) {
    const ScenarioResult r = ParseScenarioText(StraightWith(
        R"([{"space": "screen", "polygon": [[100, 100], [400, 100], [400, 400], [100, 400]], "brightness": 0.0,
             "window": [2, 5]}])"));
    ASSERT_TRUE(r.ok) << r.error;
    const Scenario& s = r.scenario;
    SceneRenderer renderer(s);
    renderer.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(255)));

    const cv::Point inside = CameraOf({170, 330});  // under the block, away from the pen
    const cv::Point outside = CameraOf({700, 600});
    const SensorSettings fixed = FixedExposure(s);
    FrameTruth before;
    const cv::Mat free = renderer.Render(0, 1.0, fixed, &before);
    FrameTruth during;
    const cv::Mat hidden = renderer.Render(0, 3.0, fixed, &during);
    FrameTruth after;
    const cv::Mat gone = renderer.Render(0, 6.0, fixed, &after);

    EXPECT_GT(Grey(free, inside), 150.0);
    EXPECT_LT(Grey(hidden, inside), Grey(free, inside) - 100.0);
    EXPECT_NEAR(Grey(gone, inside), Grey(free, inside), 1.0);
    EXPECT_NEAR(Grey(hidden, outside), Grey(free, outside), 1.0);
    // The block's edge lies where the camera sees the screen's x = 400.
    const cv::Point edge = CameraOf({400, 330});
    EXPECT_LT(Grey(hidden, edge - cv::Point(2, 0)), Grey(free, inside) - 100.0);
    EXPECT_NEAR(Grey(hidden, edge + cv::Point(2, 0)), Grey(free, edge + cv::Point(2, 0)), 3.0);

    EXPECT_TRUE(before.penVisible);
    EXPECT_FALSE(during.penVisible);
    EXPECT_TRUE(after.penVisible);
    // Nothing of the pen's light comes through: where it is, the block looks as it does elsewhere.
    const cv::Point pen = CameraOf({250, 250});
    EXPECT_NEAR(Grey(hidden, pen), Grey(hidden, inside), 2.0);
    EXPECT_GT(Grey(free, pen), Grey(free, inside) + 20.0);
}

TEST(Occluder, CameraPolygonsAreInPicturePixels) {
    const ScenarioResult r = ParseScenarioText(
        StraightWith(R"([{"polygon": [[150, 60], [230, 60], [230, 150], [150, 150]], "brightness": 0.0}])"));
    ASSERT_TRUE(r.ok) << r.error;
    SceneRenderer renderer(r.scenario);
    renderer.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar::all(255)));
    const cv::Mat frame = renderer.Render(0, 1.0, FixedExposure(r.scenario));
    const double screen = Grey(frame, {100, 100});  // the white screen, beside the block
    EXPECT_LT(Grey(frame, {190, 100}), screen - 100.0);
    EXPECT_LT(Grey(frame, {152, 100}), screen - 100.0);
    EXPECT_GT(Grey(frame, {146, 100}), screen - 30.0);
}

}  // namespace
}  // namespace zp::sim
