// Helper programs the tests start beside themselves (Xvfb, a tray host, a window manager).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zp::test {

// Starts argv[0] from PATH with standard output and error silenced; -1 when it cannot start.
pid_t SpawnQuiet(const std::vector<std::string>& argv);

// Whether a program can be found on PATH.
bool OnPath(const std::string& name);

// Asks the child to end, waits up to two seconds, then kills it; nothing for pid <= 0.
void StopChild(pid_t pid);

}  // namespace zp::test
