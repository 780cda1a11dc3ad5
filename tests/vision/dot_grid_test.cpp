/*
 * Tests the nine-dot grid used for manual alignment. ResetDots clears it. NextDot picks the next
 * index to ask for and makes it current. SetCurrentDot stores a position at the current index and
 * keeps grid.count, validCount and skippedCount in step. A rejected position is stored as (-1, -1)
 * and counted as skipped, and skipped dots are offered again after the others. IsFreeDotPosition
 * is checked on its own against points already stored.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "vision/dot_grid.h"

namespace zp {
namespace {

TEST(DotGrid, AsksForTheNineDotsInOrder) {
    DotGrid dots;
    ResetDots(dots);
    // Each position lies 20 pixels in x from the one before, so no dot falls within ten pixels of
    // an earlier one. A return of 1 means the dot was stored as valid.
    for (size_t k = 0; k < kDotOrder.size(); ++k) {
        ASSERT_EQ(NextDot(dots), kDotOrder[k]);
        EXPECT_EQ(dots.current, kDotOrder[k]);
        EXPECT_EQ(SetCurrentDot(dots, {10.f + 20.f * static_cast<float>(k), 50.f}), 1);
    }
    // Once all nine are valid, NextDot returns -1 and also clears current.
    EXPECT_EQ(NextDot(dots), -1);
    EXPECT_EQ(dots.current, -1);
    EXPECT_EQ(dots.grid.count, 9);
    EXPECT_EQ(dots.validCount, 9);
}

TEST(DotGrid, OffersASkippedDotAgainAfterTheOthers) {
    DotGrid dots;
    ResetDots(dots);
    EXPECT_EQ(NextDot(dots), 0);
    // An x of 0 is refused, as the (0, 50) case further down shows, so the dot takes the skip
    // marker and is counted as skipped.
    SetCurrentDot(dots, {0.f, 40.f});  // not valid: skipped
    EXPECT_EQ(dots.grid.points[0], cv::Point2f(-1.f, -1.f));
    EXPECT_EQ(dots.skippedCount, 1);
    EXPECT_EQ(dots.grid.count, 0);
    // The eight other dots come next in kDotOrder's order. Their x values (35, 65, 145 and so on)
    // are at least 30 apart, so each one is accepted.
    for (int expected : {3, 6, 14, 17, 20, 28, 31, 34}) {
        ASSERT_EQ(NextDot(dots), expected);
        SetCurrentDot(dots, {static_cast<float>(expected) * 10.f + 5.f, 7.f});
    }
    // The skipped dot 0 comes back only after all the others. Storing a valid point there moves it
    // from skipped to valid.
    EXPECT_EQ(NextDot(dots), 0);
    SetCurrentDot(dots, {3.f, 3.f});
    EXPECT_EQ(dots.skippedCount, 0);
    EXPECT_EQ(dots.validCount, 9);
    EXPECT_EQ(NextDot(dots), -1);
}

TEST(DotGrid, CountsFollowWhatReplacesWhat) {
    DotGrid dots;
    ResetDots(dots);
    // This sets the index directly, without NextDot, so that SetCurrentDot writes to dot 17.
    dots.current = 17;
    SetCurrentDot(dots, {30.f, 30.f});
    EXPECT_EQ(dots.grid.count, 1);
    SetCurrentDot(dots, {31.f, 31.f});  // valid over valid
    EXPECT_EQ(dots.grid.count, 1);
    SetCurrentDot(dots, {-5.f, 31.f});  // skipped over valid
    // Replacing a valid dot with a skipped one takes it off both grid.count and validCount.
    EXPECT_EQ(dots.grid.count, 0);
    EXPECT_EQ(dots.validCount, 0);
    EXPECT_EQ(dots.skippedCount, 1);
    SetCurrentDot(dots, {-5.f, 31.f});  // skipped over skipped
    EXPECT_EQ(dots.grid.count, 0);
    dots.current = -1;
    EXPECT_EQ(SetCurrentDot(dots, {30.f, 30.f}), 0);  // no dot asked for: nothing stored
    EXPECT_EQ(dots.validCount, 0);
}

// Against the stored point (100, 100), a candidate is free once it is 10 or more away in x or in
// y. For example, (110, 100) is exactly 10 away in x. (90.1, 109) is only 9.9 and 9 away, so it is
// not free.
TEST(DotGrid, FreePositionsKeepTenPixelsInOneDirection) {
    DotGrid dots;
    ResetDots(dots);
    dots.grid.points[5] = {100.f, 100.f};
    dots.grid.points[6] = {-1.f, -1.f};
    struct Case {
        cv::Point2f p;
        bool free;
    };
    // (1, 1) is free even though ResetDots left the other points at (0, 0), so those zeroed points
    // do not block it. (0, 50) and (-1, -1) are refused.
    for (const Case& c : {Case{{109.9f, 109.9f}, false}, Case{{110.f, 100.f}, true}, Case{{100.f, 90.f}, true},
                          Case{{90.1f, 109.f}, false}, Case{{0.f, 50.f}, false}, Case{{-1.f, -1.f}, false},
                          Case{{1.f, 1.f}, true}}) {
        EXPECT_EQ(IsFreeDotPosition(dots, c.p), c.free) << c.p;
    }
}

TEST(DotGrid, ResetClearsEverything) {
    DotGrid dots;
    dots.grid.points[3] = {1.f, 2.f};
    dots.grid.count = 4;
    dots.current = 3;
    dots.validCount = 2;
    dots.skippedCount = 1;
    ResetDots(dots);
    // ResetDots zeroes every point, so a dot never asked for holds (0, 0), not the skip marker
    // (-1, -1).
    EXPECT_EQ(dots.grid.points[3], cv::Point2f(0.f, 0.f));
    EXPECT_EQ(dots.grid.count, 0);
    EXPECT_EQ(dots.current, -1);
    EXPECT_EQ(dots.validCount, 0);
    EXPECT_EQ(dots.skippedCount, 0);
}

}  // namespace
}  // namespace zp
