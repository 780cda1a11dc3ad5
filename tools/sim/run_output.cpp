/*
 * Publishes a full run's outcome after its sessions finish. Each session's notes and the combined
 * report go to standard output, then the JSON report and one plot per session are written when the
 * options name them. Every failure is folded into one exit code. The position of a session in the
 * vector sets its number, both in the note prefixes and in the plot file names that
 * SessionPlotFile gives.
 */
#include "tools/sim/run_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "sim/run_plot.h"
#include "sim/session_report.h"
#include "tools/sim/commands.h"

namespace zp::simtool {
namespace {

nlohmann::json XPointerJson(const sim::PointerSummary& x) {
    return {{"moves", x.moves}, {"measured", x.measured}, {"mean", x.mean}, {"p95", x.p95}, {"max", x.max}};
}

}  // namespace

// For example, ("out/run.png", 3) gives "out/run-session3.png". A name without an extension, such
// as "run", gives "run-session2".
std::string SessionPlotFile(const std::string& plot, int number) {
    if (number <= 1) return plot;
    const std::filesystem::path file(plot);
    const std::string name = file.stem().string() + "-session" + std::to_string(number) + file.extension().string();
    return (file.parent_path() / name).string();
}

int PublishRun(const RunOptions& options, const std::vector<SessionOutcome>& sessions, cv::Size desktop) {
    const bool several = sessions.size() > 1;
    std::vector<sim::SessionRun> runs;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const RunOutcome& outcome = sessions[i].outcome;
        // A single session's notes carry no "session N: " prefix.
        const std::string from = several ? "session " + std::to_string(i + 1) + ": " : "";
        for (const std::string& note : outcome.notes) std::printf("Note: %s%s\n", from.c_str(), note.c_str());
        if (outcome.startupSeconds) {
            std::printf("Note: %sin the first workflow %.2f s after the program's start\n", from.c_str(),
                        *outcome.startupSeconds);
        } else {
            std::printf("Note: %sthe program never reached a workflow\n", from.c_str());
        }
        runs.push_back({outcome.results, outcome.failures});
    }
    std::fputs(sim::FormatSessionsReport(runs).c_str(), stdout);
    // The report is flushed so it is out before any "cannot write" message on standard error
    // below.
    std::fflush(stdout);

    // Writing failures below can only turn this code into kExitFailed, never back to kExitOk.
    int code = sim::AllSessionFailures(runs).empty() ? kExitOk : kExitFailed;
    if (!options.report.empty()) {
        std::ofstream out(options.report);
        nlohmann::json json = sim::SessionsReportJson(runs);
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const auto& startup = sessions[i].outcome.startupSeconds;
            const nlohmann::json seconds = startup ? nlohmann::json(*startup) : nlohmann::json();
            // With several sessions, each entry gets its own value. The top-level key always takes
            // the last session's value, and null stands for a program that never reached a
            // workflow.
            if (several) json["sessions"][i]["startup_seconds"] = seconds;
            if (i + 1 == sessions.size()) json["startup_seconds"] = seconds;
            const auto& x = sessions[i].outcome.xPointer;
            // A session without a read-back pointer still has its startup value written above.
            if (!x) continue;
            if (several) json["sessions"][i]["x_pointer_error_px"] = XPointerJson(*x);
            if (i + 1 == sessions.size()) json["x_pointer_error_px"] = XPointerJson(*x);
        }
        out << json.dump(2) << "\n";
        // This catches an output file that could not be opened as well as a failed write.
        if (!out) {
            std::fprintf(stderr, "zorvanepen-sim: cannot write %s\n", options.report.c_str());
            code = kExitFailed;
        }
    }
    // The plot test sits in the loop condition, so no file is written when --plot was not given.
    for (std::size_t i = 0; i < sessions.size() && !options.plot.empty(); ++i) {
        const std::string file = SessionPlotFile(options.plot, static_cast<int>(i + 1));
        const SessionOutcome& s = sessions[i];
        // Each session plots its own pen path, length and pointer moves against the same desktop
        // size.
        if (!sim::WriteRunPlot(file, desktop, s.penPath, s.outcome.results.seconds, s.moves)) {
            std::fprintf(stderr, "zorvanepen-sim: cannot write %s\n", file.c_str());
            code = kExitFailed;
        }
    }
    return code;
}

}  // namespace zp::simtool
