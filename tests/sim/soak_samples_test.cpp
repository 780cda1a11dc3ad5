// The soak's samples: the CSV they are kept in, the judgement against the limits (a leak fails,
// a passing peak does not) and the plot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "sim/soak_samples.h"

namespace zp::sim {
namespace {

// One sample each 10 s for `minutes`, resident memory rising by `kbPerSample` after the first
// minute, descriptors and threads steady.
std::vector<SoakSample> SampledRun(int minutes, int64_t kbPerSample, int64_t fds = 40) {
    std::vector<SoakSample> samples;
    for (int i = 0; i <= minutes * 6; ++i) {
        const int64_t grown = i > 6 ? (i - 6) * kbPerSample : 0;
        samples.push_back({10.0 * i, 150000 + grown, fds, 12});
    }
    return samples;
}

TEST(SoakSamples, ReadsTheCsvAndNamesABadLine) {
    std::string error;
    const auto samples = ParseSoakSamples("seconds,rss_kb,fds,threads\n0,1000,30,4\n10.5,1200,31,5\n", error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_DOUBLE_EQ(samples[1].seconds, 10.5);
    EXPECT_EQ(samples[1].rssKb, 1200);
    EXPECT_EQ(samples[1].fds, 31);
    EXPECT_EQ(samples[1].threads, 5);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "line 1"},
        {"time,memory\n0,1,2,3\n", "line 1"},
        {"seconds,rss_kb,fds,threads\n0,1000,30\n", "line 2"},
        {"seconds,rss_kb,fds,threads\n0,1000,30,4\n20,1000,30,4\n10,1000,30,4\n", "line 4"},
        {"seconds,rss_kb,fds,threads\n0,-5,30,4\n", "line 2"},
        {"seconds,rss_kb,fds,threads\n0,5,30,4,9\n", "line 2"},
    };
    for (const auto& c : bad) {
        std::string e;
        EXPECT_TRUE(ParseSoakSamples(c.text, e).empty()) << c.text;
        EXPECT_EQ(e.rfind(c.error, 0), 0u) << c.text << " -> " << e;
    }
}

TEST(SoakSamples, GrowthAfterTheFirstMinuteAgainstTheLimits) {
    const SoakLimits limits;  // 60 s, 2048 kB, no descriptor
    const struct {
        const char* name;
        std::vector<SoakSample> samples;
        bool passes;
    } cases[] = {
        {"steady", SampledRun(5, 0), true},
        // The end (the middle of the last three, sample 29) lies 23 samples after the baseline
        // (sample 6): 23 x 85 = 1955 kB is within 2048, 23 x 100 = 2300 kB is not.
        {"just within", SampledRun(5, 85), true},
        {"a slow leak", SampledRun(5, 100), false},
    };
    for (const auto& c : cases) {
        const SoakVerdict v = JudgeSoak(c.samples, limits);
        EXPECT_TRUE(v.judged) << c.name;
        EXPECT_EQ(v.failures.empty(), c.passes) << c.name;
    }
    const SoakVerdict leak = JudgeSoak(SampledRun(5, 100), limits);
    EXPECT_DOUBLE_EQ(leak.baseline.seconds, 60.0);
    EXPECT_EQ(leak.rssGrowthKb, 23 * 100);
}

TEST(SoakSamples, APassingPeakDoesNotCountALastingGrowthDoes) {
    const SoakLimits limits;
    std::vector<SoakSample> peak = SampledRun(5, 0);
    peak[20].rssKb += 50000;  // a big picture held for a moment
    peak.back().fds += 1;     // a data file open while the last sample was taken
    peak.back().rssKb -= 30000;  // and the memory the program gave back as it shut down
    EXPECT_TRUE(JudgeSoak(peak, limits).failures.empty());

    std::vector<SoakSample> leak = SampledRun(5, 0);
    for (std::size_t i = 25; i < leak.size(); ++i) leak[i].fds += 1;  // one descriptor never closed
    const SoakVerdict v = JudgeSoak(leak, limits);
    ASSERT_EQ(v.failures.size(), 1u);
    EXPECT_NE(v.failures[0].find("descriptors grew from 40 to 41"), std::string::npos) << v.failures[0];
}

TEST(SoakSamples, TooShortARunIsNotPassed) {
    const SoakVerdict v = JudgeSoak(SampledRun(1, 0), SoakLimits{});
    EXPECT_FALSE(v.judged);
    EXPECT_FALSE(v.failures.empty());
}

TEST(SoakSamples, PlotHasThreePanelsWithTheirCurves) {
    const cv::Mat plot = DrawSoakPlot(SampledRun(5, 90), SoakLimits{});
    ASSERT_FALSE(plot.empty());
    EXPECT_EQ(plot.type(), CV_8UC3);
    // Each column's own colour shows up somewhere (memory blue-ish, descriptors red, threads green).
    const cv::Scalar colours[] = {{200, 60, 0}, {0, 0, 200}, {0, 140, 0}};
    for (const cv::Scalar& colour : colours) {
        cv::Mat mask;
        cv::inRange(plot, colour, colour, mask);
        EXPECT_GT(cv::countNonZero(mask), 50) << colour;
    }
}

}  // namespace
}  // namespace zp::sim
