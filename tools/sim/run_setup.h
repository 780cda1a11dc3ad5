// What a full run prepares before the program starts: a data folder of its own with the device
// tree the program reads, and the off-screen platform's screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/scenario.h"

namespace zp::simtool {

// A fresh data folder filled like a fresh install from programFolder, with the scenario's
// chessboard layout and device tree (sysfs/); none, with the reason in error, on failure.
std::optional<std::filesystem::path> PrepareDataFolder(const std::filesystem::path& programFolder,
                                                       const sim::Scenario& scenario, std::string& error);

// Has Qt scale every screen by `factor` (QT_SCALE_FACTOR); before the QApplication exists.
void UseScaleFactor(double factor);

// Points Qt's off-screen platform at one screen of the scenario's desktop size (a file in folder).
bool UseOffscreenScreen(const std::filesystem::path& folder, const sim::Scenario& scenario);

}  // namespace zp::simtool
