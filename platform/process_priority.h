// Scheduling priority on Linux, as the start-up asks for it: a thread that waits for the
// desktop steps down, and the running program steps up. Nice values are per thread on Linux;
// a step up stays within what the user may do (RLIMIT_NICE), so an ordinary user's program
// keeps its priority rather than failing.
#pragma once

#include <sys/types.h>

namespace zp {

// Nice steps: the waiting thread two below its normal level, the process five above.
inline constexpr int kWaitingThreadNiceSteps = 2;
inline constexpr int kRunningProcessNiceSteps = 5;

// Raises the calling thread's nice value by `steps` (at most to 19). True when it changed.
bool LowerCallingThreadPriority(int steps);

// Lowers the nice value of every thread of the process by `steps`, but never below the floor
// RLIMIT_NICE grants (20 − limit). Answers how many threads changed.
int RaiseProcessPriority(int steps);
// The same with the floor given.
int RaiseProcessPriority(int steps, int floor);

// The lowest nice value RLIMIT_NICE lets this process set (20: no raise at all).
int UserNiceFloor();

// The nice value of one thread (a task id of /proc/self/task).
int ThreadNice(pid_t threadId);

}  // namespace zp
