// The samples a soak run takes of the program's process every few seconds (resident memory,
// open file descriptors, threads), read from their CSV file, judged against the soak's limits
// and drawn as a PNG plot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace zp::sim {

struct SoakSample {
    double seconds = 0.0;  // since the process started
    int64_t rssKb = 0;     // VmRSS
    int64_t fds = 0;       // entries of /proc/PID/fd
    int64_t threads = 0;
};

// "seconds,rss_kb,fds,threads" then one line a sample, in time order. Empty with `error` set
// (naming the line) when the text is not such a file.
std::vector<SoakSample> ParseSoakSamples(const std::string& text, std::string& error);

struct SoakLimits {
    double warmUpSeconds = 60.0;  // the program settles in first: growth counts from the sample after
    int64_t rssGrowthKb = 2048;   // resident memory may grow by this much at most
    int64_t fdGrowth = 0;         // open descriptors may not grow at all
};

struct SoakVerdict {
    bool judged = false;  // false: no sample after the warm-up, or none to compare it with
    SoakSample baseline;  // the first sample at or after the warm-up
    SoakSample end;       // the middle of the last three samples in each column
    int64_t rssGrowthKb = 0;
    int64_t fdGrowth = 0;
    int64_t peakRssKb = 0;
    int64_t peakFds = 0;
    int64_t peakThreads = 0;
    std::vector<std::string> failures;  // empty: within the limits
};

// Growth is the end (the middle of the last three samples, so neither a passing peak, such as a
// data file open while it is saved, nor the fall while the program shuts down counts; a leak
// does) against the baseline.
SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples, const SoakLimits& limits);

// Three panels over the run's minutes: resident memory (MB), descriptors, threads; the
// warm-up shaded.
cv::Mat DrawSoakPlot(const std::vector<SoakSample>& samples, const SoakLimits& limits);

}  // namespace zp::sim
