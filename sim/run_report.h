// What a scripted full run found, the readable report printed at its end (whose last four lines
// are for scripts), its JSON form and the check of the scenario's expectations.
#pragma once

#include <array>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "sim/pointer_recorder.h"
#include "sim/scenario.h"
#include "sim/stroke_summary.h"

namespace zp::sim {

struct AlignmentOutcome {
    int grade = 0;                 // 0 not aligned, 1 failed, 2 bad, 3 coarse, 4 good
    cv::Point2d maxError;          // screen pixels, per axis
    cv::Point2d meanError;
    int lostCorners = 0;
    int badCorners = 0;
    std::string model = "posed";   // the mapping in use: "posed" rectangle or "plane" homography
    int lensIndex = -1;            // the lens table's line in use (4: a lens the alignment refined)
    std::array<double, 6> lens{};  // fx, fy, cx, cy, k1, k2 of the lens in use
};

struct AspectOutcome {
    double width = 0.0;            // the display aspect the program works with
    double height = 0.0;
    double factor = 1.0;           // (width / height) / (desktop width / height)
};

struct HotSpotOutcome {
    int count = 0;                 // hot pixels on the desktop
    cv::Rect rect;                 // their bounding box, camera pixels
    double ratio = 0.0;            // share of the screen's camera area
};

struct FrameCounts {
    uint64_t delivered = 0;        // frames the sensor handed to the program
    uint64_t handled = 0;          // ... that the program's dispatcher took
    uint64_t skipped = 0;          // frames the sensor missed because the last one was late
    // Frames lost: turned away at the program's gates, or missed by the sensor.
    uint64_t Dropped() const { return delivered - handled + skipped; }
    double DroppedPercent() const;
};

struct TrackTiming {
    std::size_t frames = 0;        // tracked frames timed
    double medianUs = 0.0;
    double p99Us = 0.0;
};

struct RunResults {
    std::string scenario;
    double seconds = 0.0;          // simulated time at the end
    AlignmentOutcome alignment;
    AspectOutcome aspect;
    HotSpotOutcome hotSpots;
    PointerSummary pointer;
    StrokeSummary strokes;         // the pen's button, when its light is the button
    FrameCounts frames;
    TrackTiming track;
    int finalMode = 0;
    int exitCode = 0;
    std::vector<int> messagesShown;  // message ids in the order asked, repeats kept
    // Data files that no longer read back whole after the run, one line each; always a failure.
    std::vector<std::string> dataFileProblems;
};

// The nearest-rank percentile (percent in 0 ... 100) of the values; 0 for none.
double NearestRankPercentile(std::vector<double> values, double percent);
TrackTiming SummariseTrackTimes(const std::vector<double>& microseconds);

// One line for every expectation that does not hold, naming it; empty when all hold.
std::vector<std::string> CheckExpectations(const Expectations& expect, const RunResults& results);

// The report; it ends with exactly these four lines (numbers with one decimal where not whole):
//   grade G
//   pointer_error_px mean M p95 P max X
//   frames delivered D handled H dropped R
//   track_us median U p99 V
std::string FormatReport(const RunResults& results, const std::vector<std::string>& failures);
std::string ScriptLines(const RunResults& results);

nlohmann::json ReportJson(const RunResults& results, const std::vector<std::string>& failures);

}  // namespace zp::sim
