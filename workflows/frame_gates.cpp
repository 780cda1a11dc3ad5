#include "workflows/frame_gates.h"

namespace zp {
namespace {
// The step this thread runs, if any.
thread_local FrameStep* g_currentStep = nullptr;
}  // namespace

FrameStep::FrameStep(FrameStepLock& lock) : lock_(lock), outer_(g_currentStep) {
    lock_.Mutex().lock();
    g_currentStep = this;
}

FrameStep::~FrameStep() {
    g_currentStep = outer_;
    lock_.Mutex().unlock();
}

// Every step this thread holds, the nested ones too, lets go: one hold kept would block the
// main thread all the same.
WaitOutsideFrameStep::WaitOutsideFrameStep() : step_(g_currentStep) {
    for (FrameStep* s = step_; s != nullptr; s = s->outer_) {
        s->lock_.Mutex().unlock();
    }
}

WaitOutsideFrameStep::~WaitOutsideFrameStep() {
    for (FrameStep* s = step_; s != nullptr; s = s->outer_) {
        s->lock_.Mutex().lock();
    }
}

}  // namespace zp
