// A user's hand on the pen: while it holds the pen the camera sees the pen where the hand put
// it, lit or not; letting go hands the pen back to the scripted path. Also the scenario key that
// asks for such a user.
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "sim/pen_hand.h"
#include "sim/scenario_reader.h"
#include "sim/scene_renderer.h"

namespace zp::sim {
namespace {

// A camera straight in front of a 1024 x 768 screen: screen (x, y) lands on camera
// (160 + 300 (x - 512) / 1400, 120 + 300 (y - 384) / 1400). The pen rests lit at (200, 200).
const char* kStraight = R"({
  "desktop": {"width": 1024, "height": 768},
  "camera": {
    "lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120},
    "pose": {"rvec": [0, 0, 0], "tvec": [-512, -384, 1400]}
  },
  "noise": {"read_sigma": 0, "shot_sigma": 0},
  "pen": {"path": [{"kind": "still", "at": [200, 200], "duration": 100}]}
})";

cv::Point2d CameraOf(cv::Point2d screen) {
    return {160.0 + 300.0 * (screen.x - 512.0) / 1400.0, 120.0 + 300.0 * (screen.y - 384.0) / 1400.0};
}

Scenario Straight() {
    ScenarioResult r = ParseScenarioText(kStraight);
    EXPECT_TRUE(r.ok) << r.error;
    return r.scenario;
}

// The intensity-weighted centre of what the pen adds to a frame.
cv::Point2d SpotCentre(const cv::Mat& withPen, const cv::Mat& without) {
    cv::Mat diff, grey;
    cv::absdiff(withPen, without, diff);
    cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
    const cv::Moments m = cv::moments(grey);
    if (m.m00 <= 0.0) return {-1.0, -1.0};
    return {m.m10 / m.m00, m.m01 / m.m00};
}

TEST(PenHand, HoldsThePenWhereItPutsItUntilItLetsGo) {
    const Scenario s = Straight();
    auto hand = std::make_shared<PenHand>();
    SceneRenderer renderer(s);
    renderer.SetPenHand(hand);

    // Untouched, the path rules.
    FrameTruth t = renderer.TruthAt(1.0);
    EXPECT_TRUE(t.pen.on);
    EXPECT_EQ(t.pen.position, cv::Point2d(200, 200));

    const cv::Point2d held(700, 500);
    hand->Hold(held, true);
    t = renderer.TruthAt(1.0);
    EXPECT_TRUE(t.pen.on);
    EXPECT_TRUE(t.penVisible);
    EXPECT_EQ(t.pen.position, held);
    EXPECT_NEAR(t.penCamera.x, CameraOf(held).x, 1e-6);
    EXPECT_NEAR(t.penCamera.y, CameraOf(held).y, 1e-6);

    hand->Hold(held, false);  // lifted: unlit where it was, whatever the path says
    t = renderer.TruthAt(1.0);
    EXPECT_FALSE(t.pen.on);
    EXPECT_FALSE(t.penVisible);
    EXPECT_EQ(t.pen.position, held);

    hand->LetGo();
    t = renderer.TruthAt(1.0);
    EXPECT_TRUE(t.pen.on);
    EXPECT_EQ(t.pen.position, cv::Point2d(200, 200));
}

TEST(PenHand, TheCameraSeesTheSpotWhereTheHandHoldsIt) {
    Scenario s = Straight();
    auto hand = std::make_shared<PenHand>();
    SceneRenderer renderer(s);
    renderer.SetPenHand(hand);
    const cv::Point2d held(700, 500);
    hand->Hold(held, false);
    const cv::Mat unlit = renderer.Render(0, 1.0, s.device.controls);
    hand->Hold(held, true);
    const cv::Mat lit = renderer.Render(0, 1.0, s.device.controls);
    const cv::Point2d centre = SpotCentre(lit, unlit);
    // The anti-aliased disc's weighted centre, less what clipping at full scale takes away.
    EXPECT_NEAR(centre.x, CameraOf(held).x, 0.3);
    EXPECT_NEAR(centre.y, CameraOf(held).y, 0.3);
}

TEST(ScenarioUser, ManualAlignmentUserIsOffUnlessAskedFor) {
    ScenarioResult plain = ParseScenarioText(kStraight);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_FALSE(plain.scenario.user.manualAlignment);

    const std::string asked = std::string(kStraight).replace(1, 0, R"("user": {"manual_alignment": true},)");
    ScenarioResult r = ParseScenarioText(asked);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.scenario.user.manualAlignment);
}

TEST(ScenarioUser, BadUserFieldsNameTheField) {
    const struct {
        const char* user;
        const char* error;
    } cases[] = {
        {R"("user": {"manual": true},)", "user.manual: unknown field"},
        {R"("user": {"manual_alignment": 1},)", "user.manual_alignment: expected true or false"},
        {R"("user": true,)", "user: expected an object"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = ParseScenarioText(std::string(kStraight).replace(1, 0, c.user));
        EXPECT_FALSE(r.ok) << c.user;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "got: " << r.error;
    }
}

}  // namespace
}  // namespace zp::sim
