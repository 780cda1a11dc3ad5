// The step lock between the capture thread's frame steps and the main thread's changes of the
// state they read.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "workflows/frame_gates.h"

namespace zp {
namespace {

class FrameStepLockTest : public ::testing::TestWithParam<int> {};

// A step that waits for the main thread (a message box, a repaint) lets go of the lock for the
// wait, however deeply its steps nest: the main thread can change the state meanwhile, and the
// step has the lock back before it goes on. Were any hold kept, the two threads would wait for
// each other for ever.
TEST_P(FrameStepLockTest, AStepWaitingForTheMainThreadLetsItChangeTheState) {
    const int depth = GetParam();
    FrameGates gates;
    std::promise<void> waiting;
    std::promise<void> answered;
    std::promise<void> stepAgain;
    std::promise<void> mainMayCheck;
    int state = 0;
    int seenByStep = -1;
    std::thread capture([&] {
        std::vector<std::unique_ptr<FrameStep>> steps;
        for (int k = 0; k < depth; ++k) steps.push_back(std::make_unique<FrameStep>(gates.step));
        {
            const WaitOutsideFrameStep outside;
            waiting.set_value();
            answered.get_future().wait();
        }
        seenByStep = state;
        stepAgain.set_value();
        mainMayCheck.get_future().wait();
    });
    waiting.get_future().wait();
    {
        const StepStateChange change(gates);
        state = 1;
        answered.set_value();
    }
    stepAgain.get_future().wait();
    // The step holds the lock again: the main thread cannot take it now.
    EXPECT_FALSE(gates.step.Mutex().try_lock());
    mainMayCheck.set_value();
    capture.join();
    EXPECT_EQ(seenByStep, 1);
    // Every hold ended with the step.
    ASSERT_TRUE(gates.step.Mutex().try_lock());
    gates.step.Mutex().unlock();
}

INSTANTIATE_TEST_SUITE_P(Depths, FrameStepLockTest, ::testing::Values(1, 2));

// Outside a step the wait guard does nothing: the thread holds no lock to let go of.
TEST(FrameStepLock, WaitOutsideAStepChangesNothing) {
    FrameGates gates;
    const StepStateChange change(gates);
    { const WaitOutsideFrameStep outside; }
    auto other = std::async(std::launch::async, [&] { return gates.step.Mutex().try_lock(); });
    EXPECT_FALSE(other.get());
}

}  // namespace
}  // namespace zp
