// The report of a scenario with later sessions: a block for each run of the program, the
// comparison of each later session's pointer error with the first run's, and the verdict over
// all of them. A scenario without sessions gives exactly the report of its one run.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/run_report.h"
#include "sim/scenario.h"

namespace zp::sim {

struct SessionRun {
    RunResults results;
    std::vector<std::string> failures;  // its own expectations that failed
};

// The failures of a later session's comparison with the first run (mean_error_diff_max).
std::vector<std::string> CompareWithFirstSession(const Expectations& expect, const RunResults& session,
                                                 const RunResults& first);

// Every session's failures, each named with its session when there are several.
std::vector<std::string> AllSessionFailures(const std::vector<SessionRun>& sessions);

// One block per session, headed "Session N of M", the last block's four script lines last.
std::string FormatSessionsReport(const std::vector<SessionRun>& sessions);

// The last session's report with every session's failures and verdict, and "sessions": each
// session's own report (numbered from 1). One session: its report as it is.
nlohmann::json SessionsReportJson(const std::vector<SessionRun>& sessions);

}  // namespace zp::sim
