// The two gates that make the capture thread drop frames: framesSuspended (held by the main
// thread around every change of state that a workflow step reads) and painting (held by a
// synchronous repaint); and the step lock, which a frame holds while its step runs.
//
// A closed gate stops frames that have not reached it; it cannot stop a frame already past it.
// So the main thread, before it changes what a step reads, also takes the step lock: it then
// waits for that frame's step to end. A step that waits for the main thread (a message box, a
// synchronous repaint) lets go of the lock for as long as it waits, so neither thread can wait
// for the other; it takes the lock back before it reads anything again.
#pragma once

#include <cstdint>
#include <mutex>

#include "workflows/shared_int.h"

namespace zp {

class FrameStepLock {
public:
    std::recursive_mutex& Mutex() { return mutex_; }

private:
    std::recursive_mutex mutex_;
};

struct FrameGates {
    SharedInt32 framesSuspended{0};
    SharedInt32 painting{0};
    FrameStepLock step;

    bool Closed() const { return framesSuspended.Load() != 0 || painting.Load() != 0; }

    // One level of memory only: a nested Suspend overwrites the remembered value. Main thread.
    void SuspendFrames(int32_t value) {
        remembered_ = framesSuspended.Load();
        framesSuspended = value;
    }
    void ResumeFrames() { framesSuspended = remembered_; }

private:
    int32_t remembered_ = 0;
};

// The capture thread's hold of the step lock for one frame's step. While it lives, a wait of
// this thread for the main thread (WaitOutsideFrameStep) lets go of the lock.
class FrameStep {
public:
    explicit FrameStep(FrameStepLock& lock);
    ~FrameStep();
    FrameStep(const FrameStep&) = delete;
    FrameStep& operator=(const FrameStep&) = delete;

private:
    friend class WaitOutsideFrameStep;
    FrameStepLock& lock_;
    FrameStep* outer_;
};

// Around a wait of this thread for another: when the thread runs a frame's step, the step lock
// is let go for the wait and taken back after it. Elsewhere it does nothing.
class WaitOutsideFrameStep {
public:
    WaitOutsideFrameStep();
    ~WaitOutsideFrameStep();
    WaitOutsideFrameStep(const WaitOutsideFrameStep&) = delete;
    WaitOutsideFrameStep& operator=(const WaitOutsideFrameStep&) = delete;

private:
    FrameStep* step_;
};

// The main thread's hold of the step lock while it changes what a step reads: taking it waits
// for the step of a frame that passed the gates before they closed.
class StepStateChange {
public:
    explicit StepStateChange(FrameGates& gates) : hold_(gates.step.Mutex()) {}

private:
    std::lock_guard<std::recursive_mutex> hold_;
};

// Holds framesSuspended for a scope and restores the earlier value on every way out.
class ScopedFrameSuspension {
public:
    explicit ScopedFrameSuspension(FrameGates& gates) : gates_(gates) { gates_.SuspendFrames(1); }
    ~ScopedFrameSuspension() { gates_.ResumeFrames(); }
    ScopedFrameSuspension(const ScopedFrameSuspension&) = delete;
    ScopedFrameSuspension& operator=(const ScopedFrameSuspension&) = delete;

private:
    FrameGates& gates_;
};

}  // namespace zp
