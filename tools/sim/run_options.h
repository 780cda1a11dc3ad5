// The full run's command line, and where it finds the default scenario.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "workflows/pen_area.h"

namespace zp::simtool {

struct RunOptions {
    std::string scenario;
    std::string report;
    std::string plot;
    std::string screenshots;
    bool gui = false;
    bool xtest = false;
    // Where the desktop lands on the X screen (xtest); none: the pen screen, or the whole X
    // screen off-screen.
    std::optional<PenArea> penArea;
    std::string monitor;  // the pen screen by name (--gui); empty: the program's own choice
    // --scale: Qt's scale factor for the program's screens (QT_SCALE_FACTOR); none: Qt's own.
    std::optional<double> scale;
    // --duration: the run's length in simulated seconds, in place of the scenario's.
    std::optional<double> duration;
    // --soak: a long run keeps no per-move or per-frame records, so its memory is the program's.
    bool soak = false;
};

// "X,Y,W,H" with X, Y at least 0 and W, H at least 1; none for anything else.
std::optional<PixelRect> ParsePixelRect(const std::string& text);

// The options, or none with exitCode set (the problem is on standard error).
std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, int& exitCode);

// The folder of the running executable.
std::filesystem::path ProgramFolder();
// scenarios/default.json beside the program, else in the source tree; empty when neither exists.
std::string DefaultScenario(const std::filesystem::path& programFolder);

}  // namespace zp::simtool
