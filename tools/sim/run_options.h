// The full run's command line, and where it finds the default scenario.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zp::simtool {

struct RunOptions {
    std::string scenario;
    std::string report;
    std::string plot;
    std::string screenshots;
    bool gui = false;
    bool xtest = false;
    // --duration: the run's length in simulated seconds, in place of the scenario's.
    std::optional<double> duration;
    // --soak: a long run keeps no per-move or per-frame records, so its memory is the program's.
    bool soak = false;
};

// The options, or none with exitCode set (the problem is on standard error).
std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, int& exitCode);

// The folder of the running executable.
std::filesystem::path ProgramFolder();
// scenarios/default.json beside the program, else in the source tree; empty when neither exists.
std::string DefaultScenario(const std::filesystem::path& programFolder);

}  // namespace zp::simtool
