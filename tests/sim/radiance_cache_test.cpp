// The renderer keeps the sampled screen between frames; a kept image must give the very bytes
// that sampling the screen afresh gives, through picture, size and light changes.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "sim/board_layout.h"
#include "sim/scene_renderer.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// What happens before a frame: a new picture, the same picture again, another frame size.
enum class Change { None, NewPicture, SamePicture, FrameSize };

struct Step {
    Change change;
    double seconds;
};

// Frames over a light ramp (light_change), with hot spots (hot_spot) and on a desktop that is
// shrunk before sampling (wide_1080p).
class RadianceCacheTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RadianceCacheTest, KeptRadianceGivesTheSameFramesAsResampling) {
    const Scenario s = test::LoadShipped(GetParam());
    SceneRenderer kept(s);
    SceneRenderer fresh(s);
    fresh.SetRadianceCache(false);

    const cv::Mat board = DrawBoardPicture(s.desktop);
    cv::Mat inverted;
    cv::bitwise_not(board, inverted);
    const std::vector<Step> steps = {
        {Change::NewPicture, 0.0},  {Change::None, 40.25},      {Change::None, 45.0},
        {Change::NewPicture, 46.0}, {Change::SamePicture, 47.0}, {Change::FrameSize, 48.0},
        {Change::None, 60.0},       {Change::NewPicture, 61.0},
    };
    cv::Mat picture = board;
    cv::Mat previous;
    uint64_t frame = 0;
    for (const Step& step : steps) {
        switch (step.change) {
            case Change::NewPicture:
                picture = (picture.data == board.data) ? inverted : board;
                [[fallthrough]];
            case Change::SamePicture:
                kept.SetScreen(picture.clone());
                fresh.SetScreen(picture.clone());
                break;
            case Change::FrameSize:
                kept.SetFrameSize({160, 120});
                fresh.SetFrameSize({160, 120});
                break;
            case Change::None:
                break;
        }
        FrameTruth truthKept, truthFresh;
        const cv::Mat a = kept.Render(frame, step.seconds, s.device.controls, &truthKept);
        const cv::Mat b = fresh.Render(frame, step.seconds, s.device.controls, &truthFresh);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0) << "frame " << frame << " at " << step.seconds << " s";
        EXPECT_EQ(truthKept.penCamera, truthFresh.penCamera);
        // A new picture must show: the kept image is not stale. A stale one would differ by the
        // sensor noise alone, about one step a pixel; the inverted board differs by far more, even
        // under the lamp of light_change, which washes it out to about 20.
        if (step.change == Change::NewPicture && !previous.empty() && previous.size() == a.size()) {
            EXPECT_GT(cv::norm(a, previous, cv::NORM_L1) / a.total(), 8.0) << "frame " << frame;
        }
        previous = a;
        ++frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RadianceCacheTest,
                         ::testing::Values("light_change", "hot_spot", "wide_1080p"));

}  // namespace
}  // namespace zp::sim
