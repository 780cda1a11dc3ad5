/*
 * One mutex guards the held state, so Hold and LetGo on one thread never race Held on another,
 * which returns a copy.
 */
#include "sim/pen_hand.h"

namespace zp::sim {

void PenHand::Hold(cv::Point2d position, bool lit) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = PenState{lit, position};
}

void PenHand::LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.reset();
}

std::optional<PenState> PenHand::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

}  // namespace zp::sim
