// One run of the program in a full run: a scenario's first run, or one of its later sessions on
// the data folder the runs before left behind.
#pragma once

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "tools/sim/run_options.h"
#include "tools/sim/run_output.h"

namespace zp::simtool {

// Runs the program once on the data folder, driven by the session's script, and checks the
// session's own expectations. screenshotFolder: where this session's shots go (empty: none).
SessionOutcome RunSession(QApplication& qtApp, const RunOptions& options, const sim::Scenario& session,
                          const std::filesystem::path& dataFolder, const std::string& name,
                          const std::string& screenshotFolder);

}  // namespace zp::simtool
