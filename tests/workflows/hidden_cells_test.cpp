// Corners lost to someone in front of the screen while the single corners were shown: the board
// goes up again and the lost cells are looked at for up to 15 s, the user asked to step aside.
// The camera sees a synthetic board; a dark blob stands in front of its middle until the test's
// clock says it has gone. Every frame moves the clock on by one frame time at 30 frames a second.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "board_picture.h"
#include "pen_fixture.h"
#include "vision/corner_grid.h"
#include "workflows/auto_alignment.h"

namespace zp {
namespace {

using test::BoardPicture;
using test::DrawBoard;
using test::Node;

constexpr int64_t kFrameMs = 33;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr uint8_t kCoat = 20;  // darker than the board's black cells
const BoardPicture kBoard{{32.0, 22.0}, 28.0, 0.0};
const BoardSize kBoardSize{7, 5};
const cv::Point2f kSingleOff{0.6f, 0.0f};

// Camera point of inner corner (column, row); pixel centres lie at integers.
cv::Point2f Corner(int column, int row) {
    return cv::Point2f(Node(kBoard, column + 1, row + 1) - cv::Point2d(0.5, 0.5));
}

class HiddenCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.host.modes.ResetToAutoAlign();
        f.param.chbSkips = 1;
        f.lenses = LensTable{};
        f.lenses.entries[0] = {300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f, 0, 0, {}, {}, {}};
        f.lenses.count = 1;
        StartAutoAlignment(f.ctx, f.st);
        f.frame.alignmentRoi = {20, 12, 280, 200};
        board_ = DrawBoard(kBoard, {f.frame.width, f.frame.height});
    }

    // Step 7 at its last corner: corners 0 ... 33 collected except `lost`, each found kSingleOff
    // from its place (one lit corner at a time is found less exactly than a whole board); the
    // frame shows no lit corner, so corner 34 is lost as well.
    void AtLastSingleCorner(const std::vector<int>& lost) {
        f.host.modes.autoStep = 7;
        f.pattern.patternKind = kPatternCorner;
        f.pattern.cornerIndex = kLastCornerIndex;
        f.st.align.collectedGrid = CornerGrid{};
        for (int i = 0; i < kLastCornerIndex; ++i) {
            if (std::find(lost.begin(), lost.end(), i) != lost.end()) continue;
            const GridCellPosition cell = GridCell(kBoardSize, i);
            f.st.align.collectedGrid.points[static_cast<std::size_t>(i)] = Corner(cell.column, cell.row) + kSingleOff;
            ++f.st.align.collectedGrid.count;
        }
    }

    // What the camera sees of the pattern shown, with the blob over the middle cells (corners
    // of columns 2 ... 4 in rows 1 and 2) until goneAtMs.
    void ShowWhatTheCameraSees(int64_t goneAtMs) {
        cv::Mat grey;
        switch (f.pattern.patternKind) {
            case kPatternWhite: grey = cv::Mat(f.frame.height, f.frame.width, CV_8UC1, cv::Scalar(test::kWhite)); break;
            case kPatternBlack: grey = cv::Mat(f.frame.height, f.frame.width, CV_8UC1, cv::Scalar(test::kBlack)); break;
            case kPatternChessboard: grey = board_.clone(); break;
            default: grey = cv::Mat(f.frame.height, f.frame.width, CV_8UC1, cv::Scalar(0)); break;
        }
        if (f.host.nowMs < goneAtMs) {
            const cv::Point2f from = Corner(2, 1) - cv::Point2f(14.0f, 14.0f);
            const cv::Point2f to = Corner(4, 2) + cv::Point2f(14.0f, 14.0f);
            cv::rectangle(grey, cv::Point(from), cv::Point(to), cv::Scalar(kCoat), cv::FILLED);
        }
        cv::Mat channels[] = {grey, grey, grey};
        cv::merge(channels, 3, f.pixels);
        f.frame.colour = f.pixels;
    }

    // Frames until the alignment has a result; answers it. waitSeenUntilMs is the last clock
    // reading at which the screen asked the user to step aside.
    int32_t RunUntilResult(int64_t goneAtMs, int64_t& waitSeenUntilMs) {
        int32_t result = kAutoGoOn;
        waitSeenUntilMs = -1;
        while (result == kAutoGoOn && f.host.nowMs < 30000) {
            ShowWhatTheCameraSees(goneAtMs);
            result = AutoAlignStep(f.ctx, f.st);
            if (f.feed.HiddenCellsWait()) waitSeenUntilMs = f.host.nowMs;
            f.host.nowMs += kFrameMs;
        }
        return result;
    }

    // Every valid corner the screen's panel was last given lies within tolerance of its place.
    void ExpectCornersInPlace(const CornerGrid& grid, double tolerance) {
        for (int i = 0; i < kMaxBoardPoints; ++i) {
            const cv::Point2f p = grid.points[static_cast<std::size_t>(i)];
            if (!IsValidPoint(p)) continue;
            const GridCellPosition cell = GridCell(kBoardSize, i);
            EXPECT_LT(cv::norm(p - Corner(cell.column, cell.row)), tolerance) << "corner " << i;
        }
    }

    test::PenFixture f;
    cv::Mat board_;
};

const std::vector<int> kUnderTheBlob{9, 10, 11, 16, 17, 18};

TEST_F(HiddenCellsTest, CellsThatClearAfterAFewSecondsGiveTheWholeBoard) {
    AtLastSingleCorner(kUnderTheBlob);
    constexpr int64_t kGoneAt = 3000;
    ShowWhatTheCameraSees(kGoneAt);
    ASSERT_EQ(AutoAlignStep(f.ctx, f.st), kAutoGoOn);
    // The board goes up again, its references first, and the user is asked to step aside.
    EXPECT_TRUE(f.feed.HiddenCellsWait());
    EXPECT_EQ(f.pattern.patternKind, kPatternWhite);
    EXPECT_EQ(f.host.modes.autoStep.Load(), 7);
    f.host.nowMs += kFrameMs;

    int64_t waitSeenUntil = -1;
    const int32_t result = RunUntilResult(kGoneAt, waitSeenUntil);
    EXPECT_NE(result, kAutoGoOn);
    // Found within a reference round or two of the blob's leaving, long before the wait is over.
    EXPECT_GE(waitSeenUntil, kGoneAt);
    EXPECT_LT(f.host.nowMs, kGoneAt + 2000);
    EXPECT_FALSE(f.feed.HiddenCellsWait());
    const CornerGrid used = f.feed.Corners();
    EXPECT_EQ(used.count, kMaxBoardPoints) << "every corner, the hidden ones and corner 34 included";
    for (int i = 0; i < kMaxBoardPoints; ++i) EXPECT_TRUE(IsValidPoint(used.points[static_cast<std::size_t>(i)])) << i;
    // All from the one picture of the whole board, the corners found one at a time replaced.
    ExpectCornersInPlace(used, 0.3);
}

TEST_F(HiddenCellsTest, CellsThatNeverClearAlignFromWhatIsSeenAfterFifteenSeconds) {
    AtLastSingleCorner(kUnderTheBlob);
    int64_t waitSeenUntil = -1;
    const int64_t start = f.host.nowMs;
    const int32_t result = RunUntilResult(kNever, waitSeenUntil);
    EXPECT_NE(result, kAutoGoOn);
    // Asked to step aside for the whole wait, and no longer once it is over.
    EXPECT_GE(waitSeenUntil, start + kHiddenCellsWaitMs - 2 * kFrameMs);
    EXPECT_LT(f.host.nowMs, start + kHiddenCellsWaitMs + 2 * kFrameMs);
    EXPECT_FALSE(f.feed.HiddenCellsWait());
    // What is seen: corner 34, outside the blob, was found on the board; the six behind it not.
    const CornerGrid used = f.feed.Corners();
    EXPECT_EQ(used.count, kMaxBoardPoints - static_cast<int>(kUnderTheBlob.size()));
    for (int i : kUnderTheBlob) EXPECT_FALSE(IsValidPoint(used.points[static_cast<std::size_t>(i)])) << i;
    EXPECT_TRUE(IsValidPoint(used.points[kLastCornerIndex]));
    ExpectCornersInPlace(used, 0.9);
}

// Corners lost where the camera does not see the screen (its right column lies outside the
// screen's area in the picture) are no one's fault: the alignment goes on at once.
TEST_F(HiddenCellsTest, CornersLostOutsideTheViewAreNotWaitedFor) {
    f.frame.alignmentRoi = {20, 12, 200, 200};  // ends left of column 6 (x 227.5)
    AtLastSingleCorner({6, 13, 20, 27});
    ShowWhatTheCameraSees(0);
    const int32_t result = AutoAlignStep(f.ctx, f.st);
    EXPECT_NE(result, kAutoGoOn);
    EXPECT_FALSE(f.feed.HiddenCellsWait());
    EXPECT_NE(f.pattern.patternKind, kPatternWhite);
}

}  // namespace
}  // namespace zp
