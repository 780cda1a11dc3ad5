/*
 * Tests PointerInjector against a recording output and a fixed desktop. It covers the dead band
 * that holds sub-pixel moves, the mapping of desktop pixels to the 0..65535 absolute range,
 * rescaling after a desktop change, client-origin offsets, a zero-sized desktop, and calls from
 * two threads at once. Each test reads the moves the output records and compares them with points
 * put through the same float truncation the helpers below use.
 */
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "workflows/pointer_injector.h"

namespace zp {
namespace {

class RecordingOutput final : public PointerOutput {
public:
    bool MoveAbsolute(int32_t ax, int32_t ay) override {
        std::lock_guard<std::mutex> lock(mutex);
        moves.emplace_back(ax, ay);
        return true;
    }
    // Guards moves because the two-thread test sends from both threads.
    std::mutex mutex;
    std::vector<cv::Point> moves;
};

// 1024 x 768: 65535 / 1024 and 65535 / 768 as float, products truncated.
int32_t AbsX(float x) { return static_cast<int32_t>(x * (65535.0f / 1024.0f)); }
// Example: AbsX(100) is 100 × 63.999 = 6399.9, truncated to 6399.
int32_t AbsY(float y) { return static_cast<int32_t>(y * (65535.0f / 768.0f)); }

struct DeadBandCase {
    const char* name;
    cv::Point2f first;
    bool forgetBetween;
    cv::Point2f second;
    cv::Point2f expectedSent;  // the screen point whose absolute position goes out second
};

class PointerDeadBand : public ::testing::TestWithParam<DeadBandCase> {};

TEST_P(PointerDeadBand, SecondMoveLandsWhereTheBandSays) {
    const DeadBandCase& c = GetParam();
    FixedDesktopMetrics desktop({1024, 768});
    RecordingOutput out;
    PointerInjector injector(out, desktop);
    injector.MoveTo(c.first.x, c.first.y);
    // Forget drops the last point, so the second move gets no band around the first.
    if (c.forgetBetween) injector.Forget();
    injector.MoveTo(c.second.x, c.second.y);
    ASSERT_EQ(out.moves.size(), 2u);
    // The second recorded move must be the absolute form of whichever point the band kept.
    EXPECT_EQ(out.moves[1], cv::Point(AbsX(c.expectedSent.x), AbsY(c.expectedSent.y)));
    EXPECT_EQ(injector.LastPoint(), c.expectedSent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerDeadBand,
    ::testing::Values(
        DeadBandCase{"TremblingPenHoldsBothAxes", {100.0f, 100.0f}, false, {100.6f, 99.4f}, {100.0f, 100.0f}},
        DeadBandCase{"WholePixelOnOneAxisMovesOnlyThatAxis", {100.0f, 100.0f}, false, {101.0f, 100.5f},
                     {101.0f, 100.0f}},
        DeadBandCase{"AfterAFrameWithoutSpotTheSpotIsSentAsItIs", {100.0f, 100.0f}, true, {100.3f, 100.3f},
                     {100.3f, 100.3f}},
        DeadBandCase{"DesktopEdgesAreInsideTheBand", {1024.0f, 768.0f}, false, {1023.5f, 767.5f},
                     {1024.0f, 768.0f}},
        DeadBandCase{"NoBandFromAPointOffTheDesktop", {-0.5f, 10.0f}, false, {0.2f, 10.2f}, {0.2f, 10.2f}}),
    [](const ::testing::TestParamInfo<DeadBandCase>& p) { return std::string(p.param.name); });

TEST(PointerInjector, RightEdgeOfTheDesktopIsTheLastAbsoluteUnit) {
    FixedDesktopMetrics desktop({1024, 768});
    RecordingOutput out;
    PointerInjector injector(out, desktop);
    EXPECT_EQ(injector.ToAbsoluteCoordinates(0.0f, 0.0f), cv::Point(0, 0));
    // The far edge, 1024 × 65535 / 1024, gives the full 65535.
    EXPECT_EQ(injector.ToAbsoluteCoordinates(1024.0f, 768.0f), cv::Point(65535, 65535));
}

TEST(PointerInjector, RescaleReadsTheDesktopAgainAndKeepsTheLastPoint) {
    FixedDesktopMetrics desktop({1024, 768});
    RecordingOutput out;
    PointerInjector injector(out, desktop);
    injector.MoveTo(10.0f, 20.0f);
    desktop.SetDesktopSize({2048, 1536});
    injector.Rescale();
    EXPECT_EQ(injector.LastPoint(), cv::Point2f(10.0f, 20.0f));
    // After Rescale, x 2048 reaches 65535, which shows the new width is in use.
    EXPECT_EQ(injector.ToAbsoluteCoordinates(2048.0f, 0.0f).x, 65535);
}

TEST(PointerInjector, ClientPointIsMovedByTheClientOrigin) {
    FixedDesktopMetrics desktop({1024, 768});
    RecordingOutput out;
    PointerInjector injector(out, desktop);
    injector.MoveToClientPoint({45, 45}, {0, 30});
    ASSERT_EQ(out.moves.size(), 1u);
    // The client point (45, 45) plus the origin (0, 30) is desktop point (45, 75).
    EXPECT_EQ(out.moves[0], cv::Point(AbsX(45.0f), AbsY(75.0f)));
}

TEST(PointerInjector, ADesktopWithoutPixelsSendsZeroInsteadOfDividingByZero) {
    FixedDesktopMetrics desktop({0, 0});
    RecordingOutput out;
    PointerInjector injector(out, desktop);
    injector.MoveTo(5.0f, 5.0f);
    ASSERT_EQ(out.moves.size(), 1u);
    EXPECT_EQ(out.moves[0], cv::Point(0, 0));
}

// The capture thread moves while the main thread parks the pointer and rescales: every move
// sent must be one of the two whole, consistent positions.
TEST(PointerInjector, UsesFromTwoThreadsNeverMixTheirPoints) {
    FixedDesktopMetrics desktop({1024, 768});
    RecordingOutput out;
    PointerInjector injector(out, desktop);
    std::atomic<bool> go{false};
    std::thread capture([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            injector.MoveTo(500.0f, 300.0f);
            // Forget between moves races with the main thread's MoveToClientPoint and Rescale on
            // the same injector.
            injector.Forget();
        }
    });
    go = true;
    for (int i = 0; i < 2000; ++i) {
        injector.MoveToClientPoint({45, 45}, {0, 0});
        injector.Rescale();
    }
    capture.join();
    const cv::Point tracked(AbsX(500.0f), AbsY(300.0f));
    const cv::Point parked(AbsX(45.0f), AbsY(45.0f));
    // Each thread runs 2000 iterations and sends one move per iteration, 4000 in all.
    ASSERT_EQ(out.moves.size(), 4000u);
    // A mixed point, such as the tracked x with the parked y, fails here.
    for (const cv::Point& m : out.moves) EXPECT_TRUE(m == tracked || m == parked) << m.x << "," << m.y;
}

}  // namespace
}  // namespace zp
