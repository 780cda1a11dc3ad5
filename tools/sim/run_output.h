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

// Prints the notes and the report; writes the report and plot files the options ask for. The
// exit code: 0 when the expectations hold and every file was written, else 1.
int PublishRun(const RunOptions& options, const RunOutcome& outcome, cv::Size desktop,
               const sim::PenPath& penPath, const std::vector<sim::PointerMove>& moves);

}  // namespace zp::simtool
