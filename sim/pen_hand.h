// A hand that takes the pen away from the scenario's scripted path: while it holds the pen, the
// pen is where the hand puts it, lit or not; once it lets go, the path rules again. Written by
// a simulated user on one thread and read by the renderer on the streaming thread.
#pragma once

#include <mutex>
#include <optional>

#include <opencv2/core.hpp>

#include "sim/pen_path.h"

namespace zp::sim {

class PenHand {
public:
    // The pen at a screen position, its tip lit (touching the screen) or not.
    void Hold(cv::Point2d position, bool lit);
    // Back to the scripted path.
    void LetGo();
    // The pen's state while held; nullopt while the path rules.
    std::optional<PenState> Held() const;

private:
    mutable std::mutex mutex_;
    std::optional<PenState> held_;
};

}  // namespace zp::sim
