// The two gates that make the capture thread drop frames: framesSuspended (held by the main
// thread around every change of state that a workflow step reads) and painting (held by a
// synchronous repaint).
#pragma once

#include <cstdint>

#include "workflows/shared_int.h"

namespace zp {

struct FrameGates {
    SharedInt32 framesSuspended{0};
    SharedInt32 painting{0};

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
