// The commands of zorvanepen-sim. Each answers the process exit code: 0 done, 1 the operation
// failed, 2 bad usage or a bad scenario.
#pragma once

#include <string>
#include <vector>

namespace zp::simtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunRender(const std::vector<std::string>& args);
const char* RenderUsage();

// Judges and plots the samples of a soak run.
int RunSoakCheck(const std::vector<std::string>& args);
const char* SoakUsage();

// The full run of the program on a scenario (the default one when none is named).
int RunFull(const std::vector<std::string>& args);
const char* RunUsage();

}  // namespace zp::simtool
