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

}  // namespace zp::simtool
