/*
 * Turns a soak run's CSV text into samples, judges them against limits and draws them.
 * ParseSoakSamples checks the header and the time order, then hands its samples to JudgeSoak and
 * DrawSoakPlot. Both rely on that order: JudgeSoak takes the last three samples as the run's end,
 * and DrawSoakPlot takes the last sample as the length of the time axis. None of the functions
 * keeps state between calls.
 */
#include "sim/soak_samples.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include <opencv2/imgproc.hpp>

namespace zp::sim {
namespace {

constexpr const char* kHeader = "seconds,rss_kb,fds,threads";
// The end is the median of this many samples, so with the one baseline sample a judged run needs
// at least four samples from the warm-up on.
constexpr std::size_t kEndSamples = 3;

// The trailing %c catches anything after the fourth number. "1.5,2048,12,9" gives 4 and is taken,
// while "1.5,2048,12,9 " with a trailing space gives 5 and is refused; negative values are refused
// as well.
bool ParseLine(const std::string& line, SoakSample& s) {
    double seconds = 0;
    long long rss = 0, fds = 0, threads = 0;
    char extra = 0;
    if (std::sscanf(line.c_str(), "%lf,%lld,%lld,%lld%c", &seconds, &rss, &fds, &threads, &extra) != 4) return false;
    if (seconds < 0 || rss < 0 || fds < 0 || threads < 0) return false;
    s = {seconds, rss, fds, threads};
    return true;
}

std::string Megabytes(double kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", kb / 1024.0);
    return text;
}

}  // namespace

std::vector<SoakSample> ParseSoakSamples(const std::string& text, std::string& error) {
    std::vector<SoakSample> samples;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Lines ending in CR LF lose the CR here, so the header still compares equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != kHeader) {
                error = "line 1: expected \"" + std::string(kHeader) + "\"";
                return {};
            }
            continue;
        }
        // Blank lines are skipped but still counted in number, so an error names the file's own
        // line.
        if (line.empty()) continue;
        SoakSample s;
        // Equal times pass and only a step back in time fails; any bad line throws away the
        // samples read so far.
        if (!ParseLine(line, s) || (!samples.empty() && s.seconds < samples.back().seconds)) {
            error = "line " + std::to_string(number) + ": expected seconds,rss_kb,fds,threads in time order";
            return {};
        }
        samples.push_back(s);
    }
    // Only a text with no line at all lands here; a header alone returns no samples and no error.
    if (number == 0) error = "line 1: expected \"" + std::string(kHeader) + "\"";
    return samples;
}

SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples, const SoakLimits& limits) {
    SoakVerdict v;
    // Peaks cover every sample, the warm-up's included, unlike growth.
    for (const SoakSample& s : samples) {
        v.peakRssKb = std::max(v.peakRssKb, s.rssKb);
        v.peakFds = std::max(v.peakFds, s.fds);
        v.peakThreads = std::max(v.peakThreads, s.threads);
    }
    // With samples at 55, 60, 65, 70 and 75 s and a 60 s warm-up, this finds the 60 s sample and
    // leaves four samples, just enough to judge.
    const auto first = std::find_if(samples.begin(), samples.end(),
                                    [&](const SoakSample& s) { return s.seconds >= limits.warmUpSeconds; });
    // The end needs samples of its own after the baseline.
    if (first == samples.end() || samples.end() - first < static_cast<std::ptrdiff_t>(1 + kEndSamples)) {
        // int() truncates, so a warm-up of 59.9 s is reported as 59 s.
        v.failures.push_back("too few samples after the first " + std::to_string(int(limits.warmUpSeconds)) +
                             " s to judge the run");
        return v;
    }
    v.judged = true;
    v.baseline = *first;
    // With exactly four judged samples the tail is the three after the baseline, so the baseline
    // is never among them.
    const auto tail = samples.end() - static_cast<std::ptrdiff_t>(kEndSamples);
    // Median of one column over the tail, reached through a pointer to member so one lambda serves
    // all three columns. RSS values of 5000, 9000 and 5100 kB sort to 5000, 5100, 9000 and give
    // 5100, so the passing 9000 kB peak does not count.
    auto middle = [&](int64_t SoakSample::*column) {
        std::vector<int64_t> values;
        for (auto it = tail; it != samples.end(); ++it) values.push_back((*it).*column);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // The second-to-last sample gives the end its time; its three columns are then replaced by
    // medians that may come from different samples.
    v.end = *(samples.end() - 2);
    v.end.rssKb = middle(&SoakSample::rssKb);
    v.end.fds = middle(&SoakSample::fds);
    v.end.threads = middle(&SoakSample::threads);
    v.rssGrowthKb = v.end.rssKb - v.baseline.rssKb;
    v.fdGrowth = v.end.fds - v.baseline.fds;
    // Growth exactly at the limit passes; threads are reported as peak and end but never fail the
    // run.
    if (v.rssGrowthKb > limits.rssGrowthKb) {
        v.failures.push_back("resident memory grew by " + Megabytes(double(v.rssGrowthKb)) + " (at most " +
                             Megabytes(double(limits.rssGrowthKb)) + ")");
    }
    if (v.fdGrowth > limits.fdGrowth) {
        v.failures.push_back("open file descriptors grew from " + std::to_string(v.baseline.fds) + " to " +
                             std::to_string(v.end.fds));
    }
    return v;
}

cv::Mat DrawSoakPlot(const std::vector<SoakSample>& samples, const SoakLimits& limits) {
    constexpr int kWidth = 900;
    constexpr int kPanel = 200;
    constexpr int kLeft = 90;
    constexpr int kRight = 20;
    constexpr int kTop = 30;
    constexpr int kGap = 40;
    // 30 + 3 × 200 + 3 × 40 = 750 pixels; each gap above a panel holds its title, and the last one
    // holds the minute axis.
    const int height = kTop + 3 * kPanel + 3 * kGap;
    cv::Mat plot(height, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    // The axis spans at least a minute, so a short or empty run still has a scale; xOf maps 0 s to
    // x = 90 and end to x = 880, rounded to the nearest pixel.
    const double end = samples.empty() ? 60.0 : std::max(samples.back().seconds, 60.0);
    const int plotWidth = kWidth - kLeft - kRight;
    auto xOf = [&](double seconds) { return kLeft + static_cast<int>(seconds / end * plotWidth + 0.5); };

    struct Column {
        const char* name;
        std::function<double(const SoakSample&)> value;
        cv::Scalar colour;
    };
    const Column columns[] = {
        {"resident memory (MB)", [](const SoakSample& s) { return double(s.rssKb) / 1024.0; }, cv::Scalar(200, 60, 0)},
        {"open file descriptors", [](const SoakSample& s) { return double(s.fds); }, cv::Scalar(0, 0, 200)},
        {"threads", [](const SoakSample& s) { return double(s.threads); }, cv::Scalar(0, 140, 0)},
    };
    for (int c = 0; c < 3; ++c) {
        const Column& column = columns[c];
        const int top = kTop + c * (kPanel + kGap);
        const int bottom = top + kPanel;
        // Scaled to the judged samples (after the warm-up, when there are any), so that a
        // growth of a megabyte shows; the start-up's climb runs off the panel's bottom.
        double lo = 0, hi = 1;
        bool first = true;
        // Samples are in time order, so a last sample past the warm-up means at least one judged
        // sample. Otherwise every sample sets the scale, and with no samples lo and hi stay 0 and
        // 1.
        const bool anyJudged = !samples.empty() && samples.back().seconds >= limits.warmUpSeconds;
        for (const SoakSample& s : samples) {
            if (anyJudged && s.seconds < limits.warmUpSeconds) continue;
            lo = first ? column.value(s) : std::min(lo, column.value(s));
            hi = first ? column.value(s) : std::max(hi, column.value(s));
            first = false;
        }
        // The padding is at least one unit, so a flat line still sits inside the panel. Values
        // from 100 to 101 MB pad by 1, giving lo 99 and hi 102, and lo never goes below zero.
        const double pad = std::max((hi - lo) * 0.2, 1.0);
        lo = std::max(0.0, lo - pad);
        hi += pad;
        auto yOf = [&](double value) {
            const int y = bottom - static_cast<int>((value - lo) / (hi - lo) * kPanel + 0.5);
            // Values outside the scale, such as the warm-up's lower start, are pinned to the
            // panel's edge instead of spilling into the next panel.
            return std::clamp(y, top, bottom);
        };
        // Shaded up to the end of the warm-up, or across the whole panel when the run is shorter.
        cv::rectangle(plot, {kLeft, top}, {xOf(std::min(limits.warmUpSeconds, end)), bottom},
                      cv::Scalar(235, 235, 235), cv::FILLED);
        cv::rectangle(plot, {kLeft, top}, {kLeft + plotWidth, bottom}, cv::Scalar(0, 0, 0), 1);
        cv::putText(plot, column.name, {kLeft, top - 8}, cv::FONT_HERSHEY_SIMPLEX, 0.5, column.colour, 1,
                    cv::LINE_AA);
        char label[32];
        std::snprintf(label, sizeof label, "%.1f", hi);
        cv::putText(plot, label, {8, top + 12}, cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(0, 0, 0), 1, cv::LINE_AA);
        std::snprintf(label, sizeof label, "%.1f", lo);
        cv::putText(plot, label, {8, bottom}, cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(0, 0, 0), 1, cv::LINE_AA);
        // Every pair of consecutive samples is joined, the warm-up's included, and the dots mark
        // each sample, so a single sample still shows.
        for (std::size_t i = 1; i < samples.size(); ++i) {
            cv::line(plot, {xOf(samples[i - 1].seconds), yOf(column.value(samples[i - 1]))},
                     {xOf(samples[i].seconds), yOf(column.value(samples[i]))}, column.colour, 2, cv::LINE_AA);
        }
        for (const SoakSample& s : samples) {
            cv::circle(plot, {xOf(s.seconds), yOf(column.value(s))}, 2, column.colour, cv::FILLED, cv::LINE_AA);
        }
    }
    char axis[64];
    std::snprintf(axis, sizeof axis, "minutes 0 ... %.1f (grey: the first %.0f s, not judged)", end / 60.0,
                  limits.warmUpSeconds);
    cv::putText(plot, axis, {kLeft, height - 12}, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(0, 0, 0), 1,
                cv::LINE_AA);
    return plot;
}

}  // namespace zp::sim
