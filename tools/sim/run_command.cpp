// The full run: the desktop program on the simulated sensor, driven by a scenario's script,
// then a report of what it achieved against the scenario's truth. A scenario with sessions runs
// the program again for each, on the data folder the runs before left behind.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/pen_screen.h"
#include "sim/scenario_reader.h"
#include "sim/session_report.h"
#include "tools/sim/commands.h"
#include "tools/sim/dialog_answers.h"
#include "tools/sim/run_options.h"
#include "tools/sim/run_output.h"
#include "tools/sim/run_session.h"
#include "tools/sim/run_setup.h"
#include "tools/sim/screenshot_taker.h"

namespace zp::simtool {
namespace {

namespace fs = std::filesystem;

// The first run, then each later session, in order.
std::vector<sim::Scenario> RunsOf(const sim::Scenario& scenario) {
    std::vector<sim::Scenario> runs{scenario};
    runs.front().sessions.clear();
    runs.insert(runs.end(), scenario.sessions.begin(), scenario.sessions.end());
    return runs;
}

// The problem with the dialog answers of any run, named from its session; empty when none.
std::string CheckAllDialogAnswers(const std::vector<sim::Scenario>& runs) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string problem = CheckDialogAnswers(runs[i].dialogAnswers);
        if (problem.empty()) continue;
        return i == 0 ? problem : "sessions[" + std::to_string(i - 1) + "]." + problem;
    }
    return "";
}

// Where a run's screenshots go: the folder itself for the first, a folder in it for each later
// session ("session2", ...).
std::string ScreenshotFolder(const std::string& folder, std::size_t index) {
    if (folder.empty() || index == 0) return folder;
    return (fs::path(folder) / ("session" + std::to_string(index + 1))).string();
}

}  // namespace

int RunFull(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    const std::optional<RunOptions> options = ParseRunOptions(args, exitCode);
    if (!options) return exitCode;

    const fs::path programFolder = ProgramFolder();
    const std::string scenarioFile =
        options->scenario.empty() ? DefaultScenario(programFolder) : options->scenario;
    if (scenarioFile.empty()) {
        std::fprintf(stderr, "zorvanepen-sim: no default scenario found in %s\n",
                     (programFolder / "scenarios").string().c_str());
        return kExitUsage;
    }
    const sim::ScenarioResult loaded = sim::LoadScenarioFile(scenarioFile);
    std::vector<sim::Scenario> runs = loaded.ok ? RunsOf(loaded.scenario) : std::vector<sim::Scenario>{};
    const std::string problem = loaded.ok ? CheckAllDialogAnswers(runs) : loaded.error;
    if (!problem.empty()) {
        std::fprintf(stderr, "zorvanepen-sim: %s: %s\n", scenarioFile.c_str(), problem.c_str());
        return kExitUsage;
    }
    if (options->duration) {
        for (sim::Scenario& run : runs) run.timing.duration = *options->duration;
    }
    const sim::Scenario& scenario = runs.front();
    const std::string name = scenario.name.empty() ? fs::path(scenarioFile).stem().string() : scenario.name;

    std::string error;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string folder = ScreenshotFolder(options->screenshots, i);
        if (!folder.empty() && !ScreenshotTaker::PrepareFolder(folder, error)) {
            std::fprintf(stderr, "zorvanepen-sim: %s\n", error.c_str());
            return kExitFailed;
        }
    }
    const std::optional<fs::path> dataFolder = PrepareDataFolder(programFolder, scenario, error);
    if (!dataFolder) {
        std::fprintf(stderr, "zorvanepen-sim: %s\n", error.c_str());
        return kExitFailed;
    }
    // The pen screen by name, kept where the program keeps the user's choice.
    if (!options->monitor.empty() && !WriteMonitorFile(*dataFolder / kMonitorFileName, options->monitor)) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write the monitor choice into %s\n", dataFolder->c_str());
        return kExitFailed;
    }
    if (!options->gui && !UseOffscreenScreen(*dataFolder, scenario)) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write the off-screen configuration\n");
        return kExitFailed;
    }

    if (options->scale) UseScaleFactor(*options->scale);
    int qtArgc = 1;
    char qtName[] = "zorvanepen-sim";
    char* qtArgv[] = {qtName, nullptr};
    QApplication qtApp(qtArgc, qtArgv);
    // Qt takes the locale from the environment; the report's lines are read by tools, so its
    // numbers keep the point in a German or French session too.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("zorvanepen"));
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<SessionOutcome> sessions;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SessionOutcome session = RunSession(qtApp, *options, runs[i], *dataFolder, name,
                                            ScreenshotFolder(options->screenshots, i));
        if (i > 0) {
            const std::vector<std::string> compared =
                sim::CompareWithFirstSession(runs[i].expect, session.outcome.results, sessions.front().outcome.results);
            std::vector<std::string>& failures = session.outcome.failures;
            failures.insert(failures.end(), compared.begin(), compared.end());
        }
        sessions.push_back(std::move(session));
    }
    const int code = PublishRun(*options, sessions, cv::Size(scenario.desktop.width, scenario.desktop.height));

    std::error_code removeError;
    fs::remove_all(*dataFolder, removeError);
    return code;
}

}  // namespace zp::simtool
