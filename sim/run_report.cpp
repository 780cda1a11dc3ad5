/*
 * Turns a finished run's results into a list of failed expectations, a readable report and a JSON
 * object. CheckExpectations compares each limit the scenario set with the measured value and names
 * every one that fails. Its list feeds both FormatReport and ReportJson, which give the same
 * numbers in two shapes. FormatReport ends with ScriptLines, so the fixed lines for scripts come
 * last. Percentiles use the nearest-rank rule on a sorted copy.
 */
#include "sim/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace zp::sim {
namespace {

// Names follow the mode numbers 0 to 8; anything else prints as unknown instead of indexing past
// the table.
const char* ModeName(int mode) {
    static const char* const names[] = {"no sensor", "starting", "sensor ready", "initialized",
                                        "idle",      "auto alignment", "manual alignment",
                                        "gain finding", "tracking"};
    return mode >= 0 && mode <= 8 ? names[mode] : "unknown";
}

// Grades 0 to 4 as AlignmentOutcome numbers them; out of range gives unknown.
const char* GradeName(int grade) {
    static const char* const names[] = {"not aligned", "failed", "bad", "coarse", "good"};
    return grade >= 0 && grade <= 4 ? names[grade] : "unknown";
}

// Fixed-point text with the given number of decimals, for example Fixed(2.345678, 2) gives 2.35.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Space-separated ids in order, repeats kept; an empty list reads none.
std::string IdList(const std::vector<int>& ids) {
    std::string out;
    for (int id : ids) {
        out += (out.empty() ? "" : " ") + std::to_string(id);
    }
    return out.empty() ? "none" : out;
}

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

double FrameCounts::DroppedPercent() const {
    // The share is of frames offered, delivered plus skipped. For example, 100 delivered, 95
    // handled and 5 skipped give 10 dropped of 105, or 9.52 %. No frames at all give 0 instead of
    // a division by zero.
    const uint64_t offered = delivered + skipped;
    return offered == 0 ? 0.0 : 100.0 * static_cast<double>(Dropped()) / static_cast<double>(offered);
}

// Takes values by value because sorting reorders them; the caller's vector is left as it was.
double NearestRankPercentile(std::vector<double> values, double percent) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // The rank is ceil(p / 100 · n), one-based. Of 10 values, p50 gives rank 5, the fifth
    // smallest, and p95 gives rank 10, the largest. p = 0 gives rank 0, clamped to the smallest,
    // and the min keeps p above 100 inside the vector.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

TrackTiming SummariseTrackTimes(const std::vector<double>& microseconds) {
    TrackTiming timing;
    timing.frames = microseconds.size();
    // Each percentile sorts its own copy; with no frames both are 0.
    timing.medianUs = NearestRankPercentile(microseconds, 50.0);
    timing.p99Us = NearestRankPercentile(microseconds, 99.0);
    return timing;
}

std::vector<std::string> CheckExpectations(const Expectations& expect, const RunResults& r) {
    std::vector<std::string> failures;
    // Reports a limit only when the scenario set it; a value equal to the limit still passes.
    auto over = [&](const char* name, const std::optional<double>& limit, double value) {
        if (limit && value > *limit) {
            failures.push_back(std::string(name) + ": " + Fixed(value, 2) + " is above " +
                               Fixed(*limit, 2));
        }
    };
    if (expect.minGrade && r.alignment.grade < *expect.minGrade) {
        failures.push_back("grade_min: grade " + std::to_string(r.alignment.grade) + " is below " +
                           std::to_string(*expect.minGrade));
    }
    if (expect.finalMode && r.finalMode != *expect.finalMode) {
        failures.push_back("final_mode: the run ended in mode " + std::to_string(r.finalMode) +
                           ", not " + std::to_string(*expect.finalMode));
    }
    if (expect.exitCode && r.exitCode != *expect.exitCode) {
        failures.push_back("exit_code: the program ended with " + std::to_string(r.exitCode) +
                           ", not " + std::to_string(*expect.exitCode));
    }
    // Without a single lit-pen move the error statistics mean nothing. One failure then replaces
    // the three limit checks, and only when some error limit was set.
    const bool anyErrorLimit = expect.maxMeanError || expect.maxP95Error || expect.maxError;
    if (anyErrorLimit && r.pointer.measured == 0) {
        failures.push_back("pointer error: no pointer move was made while the pen was lit");
    } else {
        over("mean_error_max", expect.maxMeanError, r.pointer.mean);
        over("p95_error_max", expect.maxP95Error, r.pointer.p95);
        over("max_error_max", expect.maxError, r.pointer.max);
    }
    over("dropped_percent_max", expect.maxDroppedPercent, r.frames.DroppedPercent());
    if (expect.maxStillPenMoves && r.pointer.stillPenMoves > static_cast<std::size_t>(*expect.maxStillPenMoves)) {
        failures.push_back("still_pen_moves_max: the pointer moved " + std::to_string(r.pointer.stillPenMoves) +
                           " times while the pen stood still, more than " +
                           std::to_string(*expect.maxStillPenMoves));
    }
    // Each expected id needs at least one showing; repeats in the shown list do not matter.
    for (int id : expect.messagesShown) {
        if (!Contains(r.messagesShown, id)) {
            failures.push_back("messages_shown: message " + std::to_string(id) + " was not shown");
        }
    }
    for (int id : expect.messagesNotShown) {
        if (Contains(r.messagesShown, id)) {
            failures.push_back("messages_not_shown: message " + std::to_string(id) + " was shown");
        }
    }
    // Stroke checks append to the same list after the scalar checks, so the failure order is the
    // same from run to run.
    CheckStrokeExpectations(expect, r.strokes, failures);
    // Whatever the scenario: a run must never leave a damaged setting behind.
    for (const std::string& problem : r.dataFileProblems) failures.push_back("data_files: " + problem);
    return failures;
}

std::string ScriptLines(const RunResults& r) {
    // These four lines are the report's fixed closing lines for scripts, as the header describes;
    // changing their words or order changes what those scripts find.
    std::ostringstream out;
    out << "grade " << r.alignment.grade << "\n";
    out << "pointer_error_px mean " << Fixed(r.pointer.mean, 2) << " p95 " << Fixed(r.pointer.p95, 2)
        << " max " << Fixed(r.pointer.max, 2) << "\n";
    out << "frames delivered " << r.frames.delivered << " handled " << r.frames.handled
        << " dropped " << r.frames.Dropped() << "\n";
    out << "track_us median " << Fixed(r.track.medianUs, 1) << " p99 " << Fixed(r.track.p99Us, 1)
        << "\n";
    return out.str();
}

std::string FormatReport(const RunResults& r, const std::vector<std::string>& failures) {
    std::ostringstream out;
    out << "Scenario: " << r.scenario << " (" << Fixed(r.seconds, 1) << " s simulated)\n";
    out << "Alignment: grade " << r.alignment.grade << " (" << GradeName(r.alignment.grade)
        << "), error max " << Fixed(r.alignment.maxError.x, 2) << " x " << Fixed(r.alignment.maxError.y, 2)
        << " px, mean " << Fixed(r.alignment.meanError.x, 2) << " x " << Fixed(r.alignment.meanError.y, 2)
        << " px, " << r.alignment.lostCorners << " lost and " << r.alignment.badCorners
        << " bad corners\n";
    out << "Mapping: model " << r.alignment.model << "\n";
    // The lens line appears only when a lens table entry is in use; index -1 means none.
    if (r.alignment.lensIndex >= 0) {
        const std::array<double, 6>& l = r.alignment.lens;
        out << "Lens: entry " << r.alignment.lensIndex << " of the lens table, fx " << Fixed(l[0], 2) << " fy "
            << Fixed(l[1], 2) << ", principal point " << Fixed(l[2], 2) << " " << Fixed(l[3], 2) << ", k1 "
            << Fixed(l[4], 4) << " k2 " << Fixed(l[5], 4) << "\n";
    }
    out << "Display aspect: " << Fixed(r.aspect.width, 3) << " : " << Fixed(r.aspect.height, 3)
        << " (factor " << Fixed(r.aspect.factor, 4) << ")\n";
    if (r.hotSpots.count == 0) {
        out << "Hot spots: none\n";
    } else {
        // The ratio is stored as a fraction and printed as a percentage, so 0.0123 prints 1.23 %.
        out << "Hot spots: " << r.hotSpots.count << " pixels in camera box (" << r.hotSpots.rect.x
            << ", " << r.hotSpots.rect.y << ") " << r.hotSpots.rect.width << " x "
            << r.hotSpots.rect.height << ", " << Fixed(100.0 * r.hotSpots.ratio, 2)
            << " % of the screen\n";
    }
    out << "Pointer: " << r.pointer.moves << " moves, " << r.pointer.measured
        << " while the pen was lit, " << r.pointer.stillPenMoves
        << " to a new place while it stood still; error mean " << Fixed(r.pointer.mean, 2) << " px, p95 "
        << Fixed(r.pointer.p95, 2) << " px, max " << Fixed(r.pointer.max, 2) << " px\n";
    if (r.strokes.Any()) out << StrokesLine(r.strokes);
    // Frames held at the gates are delivered minus handled; together with the skipped ones they
    // make up Dropped(), the count behind the percentage.
    out << "Frames: " << r.frames.delivered << " delivered, " << r.frames.handled << " handled, "
        << r.frames.delivered - r.frames.handled << " held at the program's gates, "
        << r.frames.skipped << " missed by a late sensor (" << Fixed(r.frames.DroppedPercent(), 2)
        << " % dropped)\n";
    out << "Tracking time: " << r.track.frames << " frames, median " << Fixed(r.track.medianUs, 1)
        << " us, p99 " << Fixed(r.track.p99Us, 1) << " us\n";
    out << "Final mode: " << r.finalMode << " (" << ModeName(r.finalMode) << "), exit code "
        << r.exitCode << "\n";
    out << "Messages shown: " << IdList(r.messagesShown) << "\n";
    // Says only whether any problem was found; each problem appears as its own FAILED line.
    out << "Data files: " << (r.dataFileProblems.empty() ? "all read back whole" : "damaged") << "\n";
    if (failures.empty()) {
        out << "Expectations: all hold\n";
    } else {
        out << "Expectations: " << failures.size() << " failed\n";
        for (const std::string& f : failures) out << "  FAILED " << f << "\n";
    }
    // Goes last so the script lines stay the report's final four.
    out << ScriptLines(r);
    return out.str();
}

// Carries the same values as FormatReport without rounding, with the lens as a six-number array
// and the hot-spot box as [x, y, width, height].
nlohmann::json ReportJson(const RunResults& r, const std::vector<std::string>& failures) {
    using nlohmann::json;
    json j;
    j["scenario"] = r.scenario;
    j["seconds"] = r.seconds;
    j["alignment"] = {{"grade", r.alignment.grade},
                      {"max_error", {r.alignment.maxError.x, r.alignment.maxError.y}},
                      {"mean_error", {r.alignment.meanError.x, r.alignment.meanError.y}},
                      {"lost_corners", r.alignment.lostCorners},
                      {"bad_corners", r.alignment.badCorners},
                      {"model", r.alignment.model},
                      {"lens_index", r.alignment.lensIndex},
                      {"lens", r.alignment.lens}};
    j["display_aspect"] = {{"width", r.aspect.width}, {"height", r.aspect.height},
                           {"factor", r.aspect.factor}};
    j["hot_spots"] = {{"count", r.hotSpots.count},
                      {"rect", {r.hotSpots.rect.x, r.hotSpots.rect.y, r.hotSpots.rect.width,
                                r.hotSpots.rect.height}},
                      {"ratio", r.hotSpots.ratio}};
    j["pointer"] = {{"moves", r.pointer.moves}, {"measured", r.pointer.measured},
                    {"still_pen_moves", r.pointer.stillPenMoves},
                    {"mean", r.pointer.mean}, {"p95", r.pointer.p95}, {"max", r.pointer.max}};
    j["strokes"] = StrokesJson(r.strokes);
    j["frames"] = {{"delivered", r.frames.delivered}, {"handled", r.frames.handled},
                   {"skipped", r.frames.skipped}, {"dropped", r.frames.Dropped()},
                   {"dropped_percent", r.frames.DroppedPercent()}};
    j["track_us"] = {{"frames", r.track.frames}, {"median", r.track.medianUs}, {"p99", r.track.p99Us}};
    j["final_mode"] = r.finalMode;
    j["exit_code"] = r.exitCode;
    j["messages_shown"] = r.messagesShown;
    j["data_file_problems"] = r.dataFileProblems;
    j["failures"] = failures;
    // passed is true exactly when the failure list is empty, so it agrees with the report's
    // Expectations line.
    j["passed"] = failures.empty();
    return j;
}

}  // namespace zp::sim
