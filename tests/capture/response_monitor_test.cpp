// The frame-rate verdict over eleven one-second windows.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "capture/response_monitor.h"

namespace zp {
namespace {

class FakeClock {
public:
    double now = 100.0;
    std::function<double()> Reader() {
        return [this] { return now; };
    }
};

// Feeds `windows` one-second windows with the given frame counts; returns the verdicts seen.
std::vector<int32_t> Feed(ResponseMonitor& monitor, FakeClock& clock, const std::vector<int>& framesPerWindow) {
    std::vector<int32_t> verdicts;
    double start = clock.now;
    for (int frames : framesPerWindow) {
        // frames ticks spread over one second; the last one closes the window exactly at 1 s.
        for (int i = 1; i <= frames; ++i) {
            clock.now = start + static_cast<double>(i) / frames;
            const int32_t v = monitor.Tick();
            if (v != ResponseMonitor::kNoVerdict) {
                verdicts.push_back(v);
            }
        }
        start += 1.0;
    }
    return verdicts;
}

TEST(ResponseMonitor, StartsAtThirtyWithoutVerdict) {
    FakeClock clock;
    ResponseMonitor monitor(clock.Reader());
    EXPECT_DOUBLE_EQ(monitor.MeasuredRate(), 30.0);
    clock.now += 0.5;
    EXPECT_EQ(monitor.Tick(), ResponseMonitor::kNoVerdict);
    EXPECT_DOUBLE_EQ(monitor.Now(), 0.5);
}

TEST(ResponseMonitor, SixteenExactlyIsNotSlow) {
    FakeClock clock;
    ResponseMonitor monitor(clock.Reader());
    const auto verdicts = Feed(monitor, clock, std::vector<int>(11, 16));
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0], ResponseMonitor::kNormal);
    EXPECT_DOUBLE_EQ(monitor.MeasuredRate(), 16.0);
}

// At a camera's faster rate the monitor judges against that rate: 25 frames a second is slow
// for a 60 fps camera (below 32) and normal for a 30 fps one.
TEST(ResponseMonitor, JudgesAgainstTheRateInUse) {
    for (const auto& [nominal, frames, verdict] : {std::tuple{60.0, 25, ResponseMonitor::kSlow},
                                                    std::tuple{60.0, 32, ResponseMonitor::kNormal},
                                                    std::tuple{30.0, 25, ResponseMonitor::kNormal}}) {
        SCOPED_TRACE(std::to_string(nominal) + " fps nominal, " + std::to_string(frames) + " delivered");
        FakeClock clock;
        ResponseMonitor monitor(clock.Reader());
        monitor.SetNominalRate(nominal);
        monitor.Reset();  // the rate in use survives a reset
        EXPECT_DOUBLE_EQ(monitor.MeasuredRate(), nominal);
        const auto verdicts = Feed(monitor, clock, std::vector<int>(11, frames));
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0], verdict);
    }
}

struct VerdictCase {
    int slowWindows;
    int32_t verdict;
};

class SlowWindows : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(SlowWindows, NineOfElevenAreNeededForSlow) {
    FakeClock clock;
    ResponseMonitor monitor(clock.Reader());
    std::vector<int> windows(11, 30);
    for (int i = 0; i < GetParam().slowWindows; ++i) {
        windows[static_cast<std::size_t>(i)] = 8;
    }
    const auto verdicts = Feed(monitor, clock, windows);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0], GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowWindows,
                         ::testing::Values(VerdictCase{0, ResponseMonitor::kNormal}, VerdictCase{8, ResponseMonitor::kNormal},
                                           VerdictCase{9, ResponseMonitor::kSlow}, VerdictCase{11, ResponseMonitor::kSlow}));

TEST(ResponseMonitor, VerdictEveryElevenWindowsAndResetStartsOver) {
    FakeClock clock;
    ResponseMonitor monitor(clock.Reader());
    EXPECT_EQ(Feed(monitor, clock, std::vector<int>(22, 5)).size(), 2u);
    EXPECT_EQ(Feed(monitor, clock, std::vector<int>(5, 5)).size(), 0u);
    monitor.Reset();
    EXPECT_DOUBLE_EQ(monitor.MeasuredRate(), 30.0);
    // The five windows before the reset no longer count.
    EXPECT_EQ(Feed(monitor, clock, std::vector<int>(10, 5)).size(), 0u);
    EXPECT_EQ(Feed(monitor, clock, std::vector<int>(1, 5)).size(), 1u);
}

TEST(ResponseMonitor, LongGapMakesOneSlowWindow) {
    FakeClock clock;
    ResponseMonitor monitor(clock.Reader());
    clock.now += 4.0;  // one frame after four seconds: rate 0.25
    EXPECT_EQ(monitor.Tick(), ResponseMonitor::kNoVerdict);
    EXPECT_DOUBLE_EQ(monitor.MeasuredRate(), 0.25);
}

}  // namespace
}  // namespace zp
