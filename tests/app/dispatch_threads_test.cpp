// Frames from a second thread while the main thread switches modes, pumps requests and takes
// input: nothing crashes, every gate and mode change is seen in order, and the run ends in a
// consistent state. Meant to run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "app/window_messages.h"
#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using DispatchThreads = AppHarness;

// A capture thread: frames to the application as fast as it takes them, until stopped.
class FrameFeeder {
public:
    explicit FrameFeeder(Application& app)
        : thread_([this, &app] {
              std::vector<uint8_t> frame(320 * 240 * 3, 0);
              while (!stop_.load(std::memory_order_acquire)) {
                  app.OnFrame(frame.data(), frame.size());
                  delivered_.fetch_add(1, std::memory_order_relaxed);
                  std::this_thread::yield();
              }
          }) {}
    ~FrameFeeder() { Stop(); }
    void WaitForFrames(int count) const {
        const int until = delivered_.load() + count;
        while (delivered_.load() < until) std::this_thread::yield();
    }
    void Stop() {
        stop_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> delivered_{0};
    std::thread thread_;
};

TEST_F(DispatchThreads, FramesDuringModeSwitchesAreSafe) {
    workflows_.hotSpotsEmpty = false;
    StartRunning();
    ASSERT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    app_->Modes().aligned = 1;
    app_->Modes().gainFound = 1;

    // Results that never end the program: go on, finished, failed, no spot.
    std::mt19937 scriptRandom(7);
    const int32_t results[] = {2, 2, 2, StepFinished, StepFailed, StepNoSpot};
    for (int i = 0; i < 4000; ++i) {
        workflows_.QueueResult(results[scriptRandom() % std::size(results)],
                               scriptRandom() % 3 == 0 ? 10020 : 0);
    }

    FrameFeeder capture(*app_);

    std::mt19937 random(11);
    const int32_t targets[] = {ModeIdle, ModeAutoAlign, ModeManualAlign, ModeFindGain, ModeTrack,
                               DefaultAlignment};
    for (int i = 0; i < 1500; ++i) {
        switch (random() % 6) {
            case 0:
            case 1:
                app_->EnterMode(targets[random() % std::size(targets)]);
                break;
            case 2:
                Pump();
                break;
            case 3:
                app_->Procedure().Handle(WM_KEYDOWN, VK_RETURN, 0);
                app_->Procedure().Handle(WM_KEYUP, VK_RETURN, 0);
                break;
            case 4:
                app_->OnDisplayChange();
                break;
            default:
                app_->RepaintNow();
                break;
        }
        if (i % 100 == 0) std::this_thread::yield();
    }
    // Let the frames see the final mode for a while.
    app_->EnterMode(ModeIdle);
    capture.WaitForFrames(50);

    capture.Stop();
    Pump();
    EXPECT_FALSE(app_->IsShutDown());
    const int32_t mode = app_->Modes().mode.Load();
    EXPECT_GE(mode, ModeIdle);
    EXPECT_LE(mode, ModeTrack);
    EXPECT_EQ(app_->Gates().painting.Load(), 0);

    app_->Shutdown();
    EXPECT_TRUE(desktop_.waitsCancelled.load());
}

// A frame already past the gates when the main thread switches modes: the switch waits for that
// frame's step to end before it starts the next workflow, which changes what the step reads.
TEST_F(DispatchThreads, ModeSwitchWaitsForTheStepOfAFrameAlreadyPastTheGates) {
    StartRunning();
    app_->Modes().aligned = 1;
    app_->Modes().gainFound = 1;
    ForceMode(ModeTrack);

    std::promise<void> inStep;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stepRunning{false};
    std::atomic<bool> startedDuringStep{false};
    workflows_.onTrackFrame = [&] {
        stepRunning = true;
        inStep.set_value();
        released.wait();
        stepRunning = false;
    };
    workflows_.onStart = [&] {
        if (stepRunning) startedDuringStep = true;
    };
    std::thread capture([&] { app_->OnFrame(frame_.data(), frame_.size()); });
    inStep.get_future().wait();

    auto switched = std::async(std::launch::async, [&] { app_->EnterMode(ModeFindGain); });
    // While the step runs the switch can only wait (a switch that did not wait is done by then).
    const bool doneDuringStep = switched.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    release.set_value();
    switched.get();
    capture.join();

    EXPECT_FALSE(doneDuringStep);
    EXPECT_FALSE(startedDuringStep);
    EXPECT_EQ(workflows_.gainStarts, 1);
    EXPECT_EQ(app_->Modes().mode.Load(), ModeFindGain);
}

// The gain-level dialog (reachable from the tray while a workflow runs) changes the levels the
// capture thread's steps read.
TEST_F(DispatchThreads, GainLevelDialogWhileStepsReadTheLevels) {
    StartRunning();
    app_->Modes().aligned = 1;
    app_->Modes().gainFound = 1;
    ForceMode(ModeTrack);
    std::atomic<int64_t> levelSum{0};
    workflows_.onTrackFrame = [&] { levelSum += app_->AlignGainLevel() + app_->ThresholdGainLevel(); };
    FrameFeeder capture(*app_);
    int dialogs = 0;
    desktop_.onDialog = [&](DialogId) { app_->Records().options.alignGainLevel = 1 + (++dialogs % 3); };
    for (int i = 0; i < 300; ++i) {
        Command(CmdGainLevel);
        if (i % 20 == 0) std::this_thread::yield();
    }
    capture.WaitForFrames(20);
    capture.Stop();
    desktop_.onDialog = nullptr;
    EXPECT_EQ(app_->AlignGainLevel(), 1 + (dialogs % 3));
    EXPECT_EQ(app_->Modes().mode.Load(), ModeTrack);
    EXPECT_GT(levelSum.load(), 0);
}

}  // namespace
}  // namespace zp::testing
