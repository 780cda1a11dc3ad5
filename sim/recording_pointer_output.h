// The simulator's pointer: every absolute move and button event the program sends goes to the
// recorder, stamped with the simulated time of the frame being handled, and optionally on to
// another output.
#pragma once

#include <functional>
#include <memory>

#include "sim/pointer_recorder.h"
#include "workflows/pointer_output.h"

namespace zp::sim {

class RecordingPointerOutput final : public PointerOutput {
public:
    RecordingPointerOutput(std::shared_ptr<PointerRecorder> recorder, std::function<double()> now,
                           std::unique_ptr<PointerOutput> passOn = nullptr)
        : recorder_(std::move(recorder)), now_(std::move(now)), passOn_(std::move(passOn)) {}

    bool MoveAbsolute(int32_t ax, int32_t ay) override {
        recorder_->RecordAbsolute(now_(), ax, ay);
        return passOn_ == nullptr || passOn_->MoveAbsolute(ax, ay);
    }

    bool ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) override {
        recorder_->RecordButton(now_(), ax, ay, button, down);
        return passOn_ == nullptr || passOn_->ButtonAbsolute(ax, ay, button, down);
    }

    void SetPenArea(const PenArea& area) override {
        if (passOn_ != nullptr) passOn_->SetPenArea(area);
    }

private:
    std::shared_ptr<PointerRecorder> recorder_;
    std::function<double()> now_;
    std::unique_ptr<PointerOutput> passOn_;
};

}  // namespace zp::sim
