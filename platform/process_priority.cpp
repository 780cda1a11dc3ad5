/*
 * Reads and sets per-thread nice values through getpriority and setpriority with task ids.
 * Lowering priority touches only the calling thread, capped at 19; raising walks /proc/self/task
 * and lowers each thread's value, stopping at a floor taken from RLIMIT_NICE.
 */
#include "platform/process_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace zp {
namespace {

constexpr int kNiceMax = 19;
constexpr int kNiceMin = -20;

pid_t CallingThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool SetThreadNice(pid_t threadId, int nice) {
    // PRIO_PROCESS with a task id changes that one thread on Linux.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

}  // namespace

int UserNiceFloor() {
    rlimit limit{};
    // RLIMIT_NICE permits nice values down to 20 minus the limit: a limit of 25 gives -5, and 0
    // gives 20 (no raise). A failed read or no limit gives -20, and the cap at 40 keeps the cast
    // in range.
    if (::getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNiceMin;
    const auto ceiling = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 40));
    return std::clamp(20 - static_cast<int>(ceiling), kNiceMin, kNiceMax + 1);
}

int ThreadNice(pid_t threadId) {
    // A nice value may legitimately be -1, so only errno, cleared first, marks a failure; a failed
    // read counts as 0.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    return errno == 0 ? nice : 0;
}

bool LowerCallingThreadPriority(int steps) {
    const pid_t self = CallingThreadId();
    const int before = ThreadNice(self);
    // Negative steps count as zero, so a thread already at 19, or zero steps, answers false
    // without any setpriority call.
    const int target = std::min(before + std::max(steps, 0), kNiceMax);
    return target != before && SetThreadNice(self, target);
}

int RaiseProcessPriority(int steps) { return RaiseProcessPriority(steps, UserNiceFloor()); }

int RaiseProcessPriority(int steps, int floor) {
    int changed = 0;
    std::error_code error;
    // When the directory cannot be read, the error code leaves the loop empty and the answer is 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        pid_t threadId = 0;
        try {
            threadId = static_cast<pid_t>(std::stoi(entry.path().filename().string()));
        } catch (const std::exception&) {
            continue;
        }
        const int before = ThreadNice(threadId);
        // Before 0, steps 5 and floor -3 give -3; a thread already at or below the floor is left
        // alone and not counted.
        const int target = std::max(before - std::max(steps, 0), floor);
        if (target < before && SetThreadNice(threadId, target)) ++changed;
    }
    return changed;
}

}  // namespace zp
