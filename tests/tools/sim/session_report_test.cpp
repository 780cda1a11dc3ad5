// The report of a scenario with later sessions, on hand-made numbers: a block per session, the
// last session's script lines last, each later session's pointer error against the first run's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/session_report.h"

namespace zp::sim {
namespace {

// p95 and max scale with the mean (2× and 4×): mean 0.79 gives "p95 1.58 max 3.16". Moves run 10
// above measured.
RunResults Results(int grade, double mean, std::size_t measured) {
    RunResults r;
    r.scenario = "hand-made";
    r.seconds = 60.0;
    r.alignment.grade = grade;
    r.pointer.moves = measured + 10;
    r.pointer.measured = measured;
    r.pointer.mean = mean;
    r.pointer.p95 = 2.0 * mean;
    r.pointer.max = 4.0 * mean;
    r.frames.delivered = 1800;
    r.frames.handled = 1790;
    r.track = {900, 640.0, 1200.0};
    r.finalMode = 8;
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The search resumes one character past each match, so overlapping occurrences are counted too.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// With one session, the text, the JSON and the failure list are the single run's own, with no
// "sessions" key.
TEST(SessionReport, OneSessionIsTheRunsOwnReport) {
    const std::vector<SessionRun> one{{Results(4, 0.78, 500), {"grade_min: grade 4 is below 5"}}};
    EXPECT_EQ(FormatSessionsReport(one), FormatReport(one[0].results, one[0].failures));
    EXPECT_EQ(SessionsReportJson(one), ReportJson(one[0].results, one[0].failures));
    EXPECT_FALSE(SessionsReportJson(one).contains("sessions"));
    EXPECT_EQ(AllSessionFailures(one), one[0].failures);
}

TEST(SessionReport, GivesABlockPerSessionAndEndsWithTheLastSessionsScriptLines) {
    // Session 1 aligned (grade 4, 0.78 px); session 2 reused it with 0.79 px but ended coarse.
    const std::vector<SessionRun> two{{Results(4, 0.78, 500), {}}, {Results(3, 0.79, 400), {"grade_min: grade 3 is below 4"}}};
    const std::string text = FormatSessionsReport(two);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Session 1 of 2");
    EXPECT_EQ(lines[lines.size() - 4], "grade 3");
    EXPECT_EQ(lines[lines.size() - 3], "pointer_error_px mean 0.79 p95 1.58 max 3.16");
    // Both blocks, each with its own script lines; the second compared with the first (+0.01).
    EXPECT_EQ(Count(text, "pointer_error_px mean "), 2u);
    // The difference is signed: 0.79 − 0.78 is written "+0.01 px".
    EXPECT_NE(text.find("Session 2 of 2 (on the data files the runs before left): pointer error mean 0.79 px "
                        "against 0.78 px in session 1 (+0.01 px)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Sessions: expectations failed in session(s) 2\n"), std::string::npos) << text;

    const nlohmann::json j = SessionsReportJson(two);
    ASSERT_EQ(j["sessions"].size(), 2u);
    EXPECT_EQ(j["sessions"][0]["session"], 1);
    EXPECT_EQ(j["sessions"][0]["passed"], true);
    EXPECT_EQ(j["sessions"][1]["alignment"]["grade"], 3);
    // EXPECT_NEAR is used because 0.79 − 0.78 is not exactly 0.01 in floating point.
    EXPECT_NEAR(j["sessions"][1]["first_session_mean_error_diff"].get<double>(), 0.01, 1e-12);
    // The top level is the last session's, judged over every session.
    EXPECT_EQ(j["alignment"]["grade"], 3);
    EXPECT_EQ(j["passed"], false);
    // Each session's failures get the prefix "session N: " at the top level.
    EXPECT_EQ(j["failures"], nlohmann::json({"session 2: grade_min: grade 3 is below 4"}));
}

// A first session that fails fails the whole run even though the last one passes. The last line
// still comes from the last session's track times.
TEST(SessionReport, AFailedFirstSessionFailsTheWholeRun) {
    const std::vector<SessionRun> two{{Results(2, 3.0, 500), {"grade_min: grade 2 is below 4"}}, {Results(4, 0.8, 400), {}}};
    const std::string text = FormatSessionsReport(two);
    EXPECT_NE(text.find("Sessions: expectations failed in session(s) 1\n"), std::string::npos) << text;
    EXPECT_EQ(Lines(text).back(), "track_us median 640.0 p99 1200.0");
    EXPECT_EQ(SessionsReportJson(two)["passed"], false);
    EXPECT_EQ(AllSessionFailures(two), std::vector<std::string>{"session 1: grade_min: grade 2 is below 4"});
    const std::vector<SessionRun> good{{Results(4, 0.8, 500), {}}, {Results(4, 0.8, 400), {}}};
    EXPECT_NE(FormatSessionsReport(good).find("Sessions: the expectations of all 2 hold\n"), std::string::npos);
    EXPECT_EQ(SessionsReportJson(good)["passed"], true);
}

struct DiffCase {
    const char* name;
    double firstMean;
    std::size_t firstMeasured;
    double mean;
    std::size_t measured;
    // The expected failure must start with this text, not match it whole.
    const char* failure;  // the failure's start; "" when it holds
};

void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class FirstSessionDiff : public ::testing::TestWithParam<DiffCase> {};

// The 0.05 limit applies in both directions. 0.82 and 0.74 lie 0.04 from 0.78 and hold. 0.84 lies
// 0.06 above and 0.70 lies 0.08 below, and both fail. When either session measured nothing, the
// failure names the session that did.
TEST_P(FirstSessionDiff, HoldsWithinTheLimitEitherWay) {
    const DiffCase& c = GetParam();
    Expectations expect;
    expect.maxMeanErrorDiff = 0.05;
    const std::vector<std::string> failures =
        CompareWithFirstSession(expect, Results(4, c.mean, c.measured), Results(4, c.firstMean, c.firstMeasured));
    if (std::string(c.failure).empty()) {
        // gtest builds the streamed message only when the check fails, that is when failures is
        // non-empty, so front() has an element.
        EXPECT_TRUE(failures.empty()) << failures.front();
    } else {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].rfind(c.failure, 0), 0u) << failures[0];
    }
    // Without maxMeanErrorDiff, no comparison is made, even when a session measured nothing.
    EXPECT_TRUE(CompareWithFirstSession(Expectations{}, Results(4, c.mean, c.measured),
                                        Results(4, c.firstMean, c.firstMeasured))
                    .empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstSessionDiff,
    ::testing::Values(DiffCase{"same", 0.78, 500, 0.78, 400, ""}, DiffCase{"slightly_worse", 0.78, 500, 0.82, 400, ""},
                      DiffCase{"slightly_better", 0.78, 500, 0.74, 400, ""},
                      DiffCase{"worse", 0.78, 500, 0.84, 400,
                               "mean_error_diff_max: the mean pointer error 0.84 lies 0.06 from session 1's 0.78, "
                               "more than 0.05"},
                      DiffCase{"much_better", 0.78, 500, 0.70, 400, "mean_error_diff_max: the mean pointer error 0.70"},
                      DiffCase{"nothing_measured", 0.78, 500, 0.0, 0,
                               "mean_error_diff_max: no pointer move was made while the pen was lit in this session"},
                      DiffCase{"first_measured_nothing", 0.0, 0, 0.78, 400,
                               "mean_error_diff_max: no pointer move was made while the pen was lit in session 1"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp::sim
