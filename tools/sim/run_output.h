// What a full run leaves behind: its notes and report on standard output, the JSON report and
// the plot where the options ask for them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "sim/pen_path.h"
#include "sim/pointer_recorder.h"
#include "sim/run_report.h"
#include "tools/sim/run_options.h"

namespace zp::simtool {

struct RunOutcome {
    sim::RunResults results;
    std::vector<std::string> failures;  // the scenario's expectations that failed
    std::vector<std::string> notes;     // printed as "Note: ..." before the report
    // Where the X server's pointer went, when it was read back.
    std::optional<sim::PointerSummary> xPointer;
    // Wall seconds from the program's start to its first workflow; none when it never got there.
    std::optional<double> startupSeconds;
};

// One run of the program: the scenario's first, or a later session.
struct SessionOutcome {
    RunOutcome outcome;
    sim::PenPath penPath;                 // where the pen was, for the plot
    std::vector<sim::PointerMove> moves;  // where the pointer went
};

// The plot of a later session (number 2, 3, ...) beside the first run's: "run.png" gives
// "run-session2.png".
std::string SessionPlotFile(const std::string& plot, int number);

// Prints the notes and the report (a block per session when there are several); writes the
// report and plot files the options ask for. The exit code: 0 when every session's
// expectations hold and every file was written, else 1.
int PublishRun(const RunOptions& options, const std::vector<SessionOutcome>& sessions, cv::Size desktop);

}  // namespace zp::simtool
