// Scheduling priority: the waiting thread steps down alone; the process steps up on every
// thread, never below what RLIMIT_NICE grants an ordinary user. Each case runs in a child
// process so that the test process keeps its own priority.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/process_priority.h"

namespace zp {
namespace {

pid_t Tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Runs `body` in a forked child; its answer (0 = all held) is the child's exit code.
int InChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(ProcessPriority, TheWaitingThreadStepsDownAlone) {
    EXPECT_EQ(InChild([] {
                  const int mainBefore = ThreadNice(Tid());
                  int threadBefore = 0;
                  int threadAfter = 0;
                  std::thread waiting([&] {
                      threadBefore = ThreadNice(Tid());
                      LowerCallingThreadPriority(kWaitingThreadNiceSteps);
                      threadAfter = ThreadNice(Tid());
                  });
                  waiting.join();
                  if (threadAfter != std::min(threadBefore + 2, 19)) return 1;
                  if (ThreadNice(Tid()) != mainBefore) return 2;
                  return 0;
              }),
              0);
}

// An ordinary user's limit (RLIMIT_NICE 0) grants no raise: the program keeps its priority.
TEST(ProcessPriority, AnOrdinaryUsersLimitGrantsNoRaise) {
    EXPECT_EQ(InChild([] {
                  rlimit limit{};
                  ::getrlimit(RLIMIT_NICE, &limit);
                  limit.rlim_cur = 0;
                  if (::setrlimit(RLIMIT_NICE, &limit) != 0) return 1;
                  if (UserNiceFloor() != 20) return 2;
                  const int before = ThreadNice(Tid());
                  if (RaiseProcessPriority(kRunningProcessNiceSteps) != 0) return 3;
                  return ThreadNice(Tid()) == before ? 0 : 4;
              }),
              0);
}

// From nice 10 a step of five on every thread: to 5 when the floor allows it, to the floor when
// it allows less, not at all when it allows nothing beyond the present value.
TEST(ProcessPriority, TheProcessStepsUpOnEveryThreadDownToTheFloor) {
    constexpr int kSkipped = 77;
    struct Case {
        int floor;
        int expected;
    };
    for (const Case& c : {Case{-20, 5}, Case{7, 7}, Case{10, 10}, Case{20, 10}}) {
        SCOPED_TRACE("floor " + std::to_string(c.floor));
        const int result = InChild([&c] {
            if (::setpriority(PRIO_PROCESS, 0, 10) != 0) return 1;
            // Stepping up needs the right to (CAP_SYS_NICE here, RLIMIT_NICE for a user).
            if (::setpriority(PRIO_PROCESS, 0, 9) != 0 || ::setpriority(PRIO_PROCESS, 0, 10) != 0) {
                return kSkipped;
            }
            std::atomic<pid_t> workerTid{0};
            std::atomic<bool> stop{false};
            std::thread worker([&] {
                workerTid = Tid();
                while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            while (workerTid == 0) std::this_thread::yield();
            const int changed = RaiseProcessPriority(kRunningProcessNiceSteps, c.floor);
            const int mainNice = ThreadNice(Tid());
            const int workerNice = ThreadNice(workerTid);
            stop = true;
            worker.join();
            if (mainNice != c.expected || workerNice != c.expected) return 3;
            // Both threads at least (a sanitizer's own thread may step too); at the floor neither
            // of them, and at most a sanitizer's own thread.
            if (c.expected < 10 ? changed < 2 : changed > 1) return 4;
            return 0;
        });
        if (result == kSkipped) GTEST_SKIP() << "this process may not raise its priority";
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
}  // namespace zp
