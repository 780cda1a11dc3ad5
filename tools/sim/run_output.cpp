#include "tools/sim/run_output.h"

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "sim/run_plot.h"
#include "tools/sim/commands.h"

namespace zp::simtool {

int PublishRun(const RunOptions& options, const RunOutcome& outcome, cv::Size desktop,
               const sim::PenPath& penPath, const std::vector<sim::PointerMove>& moves) {
    for (const std::string& note : outcome.notes) std::printf("Note: %s\n", note.c_str());
    if (outcome.startupSeconds) {
        std::printf("Note: in the first workflow %.2f s after the program's start\n", *outcome.startupSeconds);
    } else {
        std::printf("Note: the program never reached a workflow\n");
    }
    std::fputs(sim::FormatReport(outcome.results, outcome.failures).c_str(), stdout);
    std::fflush(stdout);

    int code = outcome.failures.empty() ? kExitOk : kExitFailed;
    if (!options.report.empty()) {
        std::ofstream out(options.report);
        nlohmann::json json = sim::ReportJson(outcome.results, outcome.failures);
        json["startup_seconds"] = outcome.startupSeconds ? nlohmann::json(*outcome.startupSeconds) : nlohmann::json();
        if (const auto& x = outcome.xPointer) {
            json["x_pointer_error_px"] = {
                {"moves", x->moves}, {"measured", x->measured}, {"mean", x->mean}, {"p95", x->p95}, {"max", x->max}};
        }
        out << json.dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "zorvanepen-sim: cannot write %s\n", options.report.c_str());
            code = kExitFailed;
        }
    }
    if (!options.plot.empty() && !sim::WriteRunPlot(options.plot, desktop, penPath, outcome.results.seconds, moves)) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write %s\n", options.plot.c_str());
        code = kExitFailed;
    }
    return code;
}

}  // namespace zp::simtool
