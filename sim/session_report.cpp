/*
 * Builds the text and JSON reports for a scenario run as several sessions. Session 1's pointer
 * summary is the baseline: CompareWithFirstSession turns the mean_error_diff_max expectation into
 * failure lines against it, and both reports show each later session's mean error beside it.
 * AllSessionFailures gathers every session's failures, prefixed with the session number when there
 * is more than one. FormatSessionsReport and SessionsReportJson wrap the per-run FormatReport and
 * ReportJson, and with one session they return exactly that run's report.
 */
#include "sim/session_report.h"

#include <cmath>
#include <cstdio>

namespace zp::sim {
namespace {

// Rounds to two decimals, e.g. 3.14159 gives "3.14".
std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Prefixes "+" for zero and positive values, so a difference reads "+0.50"; a negative gets its
// "-" from the formatting, e.g. "-1.25".
std::string SignedFixed(double value) { return (value >= 0.0 ? "+" : "") + Fixed(value); }

// How the pointer error of a later session stands against the first run's.
std::string ComparisonLine(const RunResults& session, const RunResults& first) {
    // When neither run measured anything, the text names session 1.
    if (session.pointer.measured == 0 || first.pointer.measured == 0) {
        return "pointer error against session 1: not measured in " +
               std::string(first.pointer.measured == 0 ? "session 1" : "this session");
    }
    return "pointer error mean " + Fixed(session.pointer.mean) + " px against " + Fixed(first.pointer.mean) +
           " px in session 1 (" + SignedFixed(session.pointer.mean - first.pointer.mean) + " px)";
}

}  // namespace

std::vector<std::string> CompareWithFirstSession(const Expectations& expect, const RunResults& session,
                                                 const RunResults& first) {
    std::vector<std::string> failures;
    // Without a mean_error_diff_max expectation nothing is checked and the list stays empty.
    if (!expect.maxMeanErrorDiff) return failures;
    // A missing measurement on either side counts as a failure, not a pass.
    if (first.pointer.measured == 0 || session.pointer.measured == 0) {
        failures.push_back(std::string("mean_error_diff_max: no pointer move was made while the pen was lit in ") +
                           (first.pointer.measured == 0 ? "session 1" : "this session"));
        return failures;
    }
    // E.g. a session mean of 2.40 against a first mean of 1.90 gives diff 0.50. With a maximum of
    // 0.30 the line reads "... lies 0.50 from session 1's 1.90, more than 0.30". A diff of exactly
    // the maximum passes.
    const double diff = session.pointer.mean - first.pointer.mean;
    if (std::fabs(diff) > *expect.maxMeanErrorDiff) {
        failures.push_back("mean_error_diff_max: the mean pointer error " + Fixed(session.pointer.mean) +
                           " lies " + Fixed(std::fabs(diff)) + " from session 1's " + Fixed(first.pointer.mean) +
                           ", more than " + Fixed(*expect.maxMeanErrorDiff));
    }
    return failures;
}

std::vector<std::string> AllSessionFailures(const std::vector<SessionRun>& sessions) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        for (const std::string& f : sessions[i].failures) {
            // With one session the failures keep their own wording; otherwise a failure x of the
            // second session becomes "session 2: x".
            all.push_back(sessions.size() == 1 ? f : "session " + std::to_string(i + 1) + ": " + f);
        }
    }
    return all;
}

std::string FormatSessionsReport(const std::vector<SessionRun>& sessions) {
    if (sessions.empty()) return "";
    // A single session gives the plain report, with no "Session 1 of 1" header.
    if (sessions.size() == 1) return FormatReport(sessions[0].results, sessions[0].failures);
    const std::string count = std::to_string(sessions.size());
    std::string failed;
    // Collects the 1-based numbers of failing sessions, e.g. " 2 3", for the verdict line.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!sessions[i].failures.empty()) failed += " " + std::to_string(i + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        if (i > 0) out += "\n";
        out += "Session " + number + " of " + count;
        // Session 1 is the baseline, so only later headers carry the comparison.
        if (i > 0) {
            out += " (on the data files the runs before left): " +
                   ComparisonLine(sessions[i].results, sessions[0].results);
        }
        out += "\n";
        // The verdict over all sessions sits in the last block's header, just before that
        // session's report.
        if (i + 1 == sessions.size()) {
            out += failed.empty() ? "Sessions: the expectations of all " + count + " hold\n"
                                  : "Sessions: expectations failed in session(s)" + failed + "\n";
        }
        out += FormatReport(sessions[i].results, sessions[i].failures);
    }
    return out;
}

nlohmann::json SessionsReportJson(const std::vector<SessionRun>& sessions) {
    if (sessions.empty()) return nlohmann::json::object();
    if (sessions.size() == 1) return ReportJson(sessions[0].results, sessions[0].failures);
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        nlohmann::json one = ReportJson(sessions[i].results, sessions[i].failures);
        one["session"] = i + 1;
        const PointerSummary& mine = sessions[i].results.pointer;
        const PointerSummary& first = sessions[0].results.pointer;
        // The difference is written only when both runs measured pointer moves, as in
        // ComparisonLine.
        if (i > 0 && mine.measured > 0 && first.measured > 0) {
            one["first_session_mean_error_diff"] = mine.mean - first.mean;
        }
        list.push_back(std::move(one));
    }
    const std::vector<std::string> failures = AllSessionFailures(sessions);
    // The top level is the last session's report, but it carries every session's failures, so its
    // failures cover the whole scenario.
    nlohmann::json j = ReportJson(sessions.back().results, failures);
    j["sessions"] = std::move(list);
    return j;
}

}  // namespace zp::sim
