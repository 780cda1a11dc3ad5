#include <gtest/gtest.h>

#include "pen_fixture.h"
#include "vision/corner_grid.h"
#include "vision/image_ops.h"
#include "workflows/auto_alignment.h"

namespace zp {
namespace {

using test::PenFixture;

class AutoAlignTest : public ::testing::Test {
protected:
    explicit AutoAlignTest(int width = 320, int height = 240) : f(width, height) {}
    void SetUp() override {
        f.host.modes.ResetToAutoAlign();
        f.param.chbSkips = 1;
        StartAutoAlignment(f.ctx, f.st);
    }
    // One frame through the step as the dispatcher calls it.
    int32_t Frame() { return AutoAlignStep(f.ctx, f.st); }
    int32_t Step() const { return f.host.modes.autoStep.Load(); }
    PenFixture f;
};

TEST_F(AutoAlignTest, StartNarrowsTheRegionByATenthOfTheCameraWidth) {
    EXPECT_EQ(f.frame.alignmentRoi, cv::Rect(32, 32, 256, 176));
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(f.sensor.autoExposure);
    ASSERT_FALSE(f.sensor.applied.empty());
    EXPECT_EQ(f.sensor.applied.back().brightness, f.param.alignStages[0].brightness);
    EXPECT_EQ(f.pattern.patternKind, kPatternChessboard);
}

TEST_F(AutoAlignTest, WaitingStepKeepsACopyOfTheFrameForThePreview) {
    f.Paint(77);
    EXPECT_EQ(Frame(), kAutoGoOn);
    f.Paint(0);
    const cv::Mat preview = f.feed.Preview();
    ASSERT_FALSE(preview.empty());
    EXPECT_EQ(preview.at<cv::Vec3b>(10, 10), cv::Vec3b(77, 77, 77));
}

TEST_F(AutoAlignTest, BeginMeasuringShowsWhiteAndAppliesTheGainLevel) {
    f.host.alignLevel = 2;
    f.param.alignStages[2].brightness = 33;
    BeginMeasuring(f.ctx, f.st);
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(f.pattern.patternKind, kPatternWhite);
    EXPECT_EQ(f.sensor.applied.back().brightness, 33);
    BeginMeasuring(f.ctx, f.st);  // only from the waiting step
    EXPECT_EQ(f.sensor.applied.size(), 2u);
}

TEST_F(AutoAlignTest, SweepWithStepZeroEndsAfterSixFramesAtTheStageValue) {
    f.param.tuneStep = 0;
    f.param.alignStages[1].brightness = 42;
    f.host.modes.autoStep = 3;
    f.Paint(0);  // no board anywhere
    EXPECT_EQ(Frame(), kAutoGoOn);  // the sweep starts: stage set with tuneMax
    EXPECT_EQ(f.sensor.applied.back().brightness, f.param.tuneMax);
    int frames = 0;
    while (Step() == 3 && frames < 50) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(f.sensor.value, 42);  // no corner ever seen: the stage set's own value
}

TEST_F(AutoAlignTest, SweepVisitsEveryValueThenReturnsToTheStart) {
    f.param.tuneMin = 0;
    f.param.tuneMax = 40;
    f.param.tuneStep = 20;
    f.host.modes.autoStep = 3;
    f.Paint(0);
    int frames = 0;
    while (Step() == 3 && frames < 200) {
        if (f.host.settleCountdown.Load() == 0) ++frames;
        Frame();
    }
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(f.sensor.writes, (std::vector<int32_t>{20, 40, f.param.alignStages[1].brightness}));
}

TEST_F(AutoAlignTest, ASweepTheSensorCannotFinishStillEnds) {
    f.param.tuneMin = 0;
    f.param.tuneMax = 100;
    f.param.tuneStep = 20;
    f.host.modes.autoStep = 3;
    f.Paint(0);
    Frame();
    f.sensor.value = 0;
    // The control is stuck: every write is accepted and nothing changes.
    int frames = 0;
    while (Step() == 3 && frames < 500) {
        Frame();
        f.sensor.value = 0;
        ++frames;
    }
    EXPECT_EQ(Step(), 4);
}

TEST_F(AutoAlignTest, BoardSearchRetriesFourFramesThenFallsBackToSingleCorners) {
    f.host.modes.autoStep = 5;
    f.pattern.patternKind = kPatternChessboard;
    f.Paint(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(), kAutoGoOn);
        EXPECT_EQ(Step(), 5);
    }
    EXPECT_EQ(Frame(), kAutoGoOn);
    EXPECT_EQ(Step(), 7);
    EXPECT_EQ(f.pattern.patternKind, kPatternCorner);
    EXPECT_EQ(f.pattern.cornerIndex, 0);
}

TEST_F(AutoAlignTest, SingleCornersGiveUpWhenMoreThanMinCornersAreLost) {
    f.host.modes.autoStep = 7;
    f.pattern.patternKind = kPatternCorner;
    f.pattern.cornerIndex = 0;
    f.Paint(0);
    int32_t result = kAutoGoOn;
    int frames = 0;
    while (result == kAutoGoOn && frames < 200) {
        result = Frame();
        ++frames;
    }
    EXPECT_EQ(result, kAutoFailed);
    EXPECT_EQ(f.host.lastMessageId.Load(), kMsgLosingCorners);
    // Corner 17 is the 18th lost: 18 - 0 > 17.
    EXPECT_EQ(f.pattern.cornerIndex, 18);
}

// Step 7 starts with no corner collected, however step 6 ended: an alignment computed there
// leaves its per-corner errors in the collected grid, which must neither count as corners found
// (a camera that then sees nothing gives up after 18 lost corners) nor reach the outlier check.
TEST_F(AutoAlignTest, SingleCornersStartWithNoCornerCollected) {
    const BoardSize board{7, 5};
    // A board whose corners no camera could have seen: an alignment on it grades Bad.
    CornerGrid scrambled{};
    cv::RNG rng(5);
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 7; ++i) {
            scrambled.points[static_cast<std::size_t>(GridIndex(board, i, j))] = {
                60.0f + 30.0f * static_cast<float>(i) + rng.uniform(-12.0f, 12.0f),
                50.0f + 30.0f * static_cast<float>(j) + rng.uniform(-12.0f, 12.0f)};
        }
    }
    scrambled.count = 35;
    // What an evaluation leaves: 35 per-corner errors of a few pixels.
    CornerGrid errors{};
    for (std::size_t k = 0; k < 35; ++k) errors.points[k] = {3.0f + static_cast<float>(k % 5), 2.5f};
    errors.count = 35;
    struct Row {
        const char* name;
        int32_t findFlip;   // 1: whole quadrants lit, whose alignment fails; 0: lit cells, none seen
        CornerGrid before;  // the collected grid when step 6 begins
    };
    const Row rows[] = {{"alignment_failed_in_step_6", 1, CornerGrid{}}, {"no_quadrant_seen", 0, errors}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        f.lenses = LensTable{};
        f.lenses.entries[0] = {300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f, 0, 0, {}, {}, {}};
        f.lenses.count = 1;
        StartAutoAlignment(f.ctx, f.st);
        f.param.findFlip = row.findFlip;
        f.host.modes.autoStep = 6;
        f.pattern.patternKind = kPatternQuadrantFirst;
        f.st.autoAlign.boardGrid = scrambled;
        f.st.autoAlign.sweepLevel = 50;
        f.st.align.collectedGrid = row.before;
        f.Paint(0);
        int frames = 0;
        while (Step() == 6 && frames < 200) {
            ASSERT_EQ(Frame(), kAutoGoOn);
            ++frames;
        }
        ASSERT_EQ(Step(), 7);
        EXPECT_EQ(f.st.align.collectedGrid.count, 0);
        int32_t result = kAutoGoOn;
        frames = 0;
        while (result == kAutoGoOn && frames < 400) {
            result = Frame();
            ++frames;
        }
        EXPECT_EQ(result, kAutoFailed);
        // Corner 17 is the 18th lost: 18 - 0 > 17.
        EXPECT_EQ(f.pattern.cornerIndex, 18);
    }
}

TEST_F(AutoAlignTest, LitCellQuadrantsTakeSevenFramesEachThenSingleCorners) {
    f.param.findFlip = 0;
    f.host.modes.autoStep = 6;
    f.pattern.patternKind = kPatternQuadrantFirst;
    f.Paint(0);
    int gated = 0;
    while (f.pattern.patternKind == kPatternQuadrantFirst && gated < 50) {
        if (f.host.settleCountdown.Load() == 0) ++gated;
        Frame();
    }
    EXPECT_EQ(gated, 7);
    EXPECT_EQ(f.pattern.patternKind, kPatternQuadrantFirst + 1);
    int frames = 0;
    while (Step() == 6 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(Step(), 7);
    EXPECT_EQ(f.pattern.patternKind, kPatternCorner);
    EXPECT_EQ(f.pattern.cornerIndex, 0);
}

// Whole quadrants lit: the top-left one is lit, but the bottom-right one is bright in the
// picture, so the camera sees the board turned by 180 degrees.
TEST_F(AutoAlignTest, PictureTurnedHalfRoundMirrorsColumnsAndRows) {
    f.param.findFlip = 1;
    f.host.modes.autoStep = 6;
    f.pattern.patternKind = kPatternQuadrantFirst;
    const BoardSize board{7, 5};
    CornerGrid grid{};
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 7; ++i) {
            grid.points[static_cast<std::size_t>(GridIndex(board, i, j))] = {50.0f + 30.0f * i, 50.0f + 30.0f * j};
        }
    }
    grid.count = 35;
    f.st.autoAlign.boardGrid = grid;
    f.st.autoAlign.sweepLevel = 50;
    f.frame.whiteReference.setTo(200);
    f.frame.blackReference.setTo(0);
    f.Paint(0);
    const cv::Rect& roi = f.frame.alignmentRoi;
    f.Spot({roi.x + roi.width / 2, roi.y + roi.height / 2, roi.width - roi.width / 2, roi.height - roi.height / 2},
           255, f.st.autoAlign.alignChannel);
    const int32_t result = Frame();
    // Corner 0 is now the board's last corner (an evaluated corner may come back negated).
    const cv::Point2f first = f.st.align.workGrid.points[0];
    EXPECT_FLOAT_EQ(std::fabs(first.x), 230.0f);
    EXPECT_FLOAT_EQ(std::fabs(first.y), 170.0f);
    // Either the model was built from the mirrored board or the step fell back to single corners.
    EXPECT_TRUE(result == kAutoFinished || Step() == 7);
}

// A frame 280 x 210 makes 2/7 of it exactly 80 x 60 pixels.
class ScreenAreaTest : public AutoAlignTest {
protected:
    ScreenAreaTest() : AutoAlignTest(280, 210) {}
    cv::Rect Measure(int width) {
        f.host.modes.autoStep = 2;
        f.pattern.patternKind = kPatternWhite;
        f.Paint(0);
        f.Spot({100, 50, width, 100}, 255, f.st.autoAlign.alignChannel);
        Frame();  // white reference
        f.Paint(0);
        while (Step() == 2) Frame();
        return f.frame.alignmentRoi;
    }
};

TEST_F(ScreenAreaTest, ExactlyTwoSeventhsDoesNotReplaceTheRegion) {
    const cv::Rect before = f.frame.alignmentRoi;
    EXPECT_EQ(Measure(80), before);
    EXPECT_EQ(Step(), 3);
}

// The region is the screen's bright area and 8 pixels around it (the board's outer cells stay
// whole), never beyond the frame.
TEST_F(ScreenAreaTest, WiderThanTwoSeventhsBecomesTheRegion) {
    EXPECT_EQ(Measure(81), cv::Rect(92, 42, 97, 116));
    // A restart keeps the narrowed region; a fresh start resets it.
    RestartAutoAlignment(f.ctx, f.st);
    EXPECT_EQ(f.frame.alignmentRoi, cv::Rect(92, 42, 97, 116));
    StartAutoAlignment(f.ctx, f.st);
    EXPECT_EQ(f.frame.alignmentRoi, cv::Rect(28, 28, 224, 154));
}

}  // namespace
}  // namespace zp
