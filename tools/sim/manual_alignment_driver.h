// Shows the running program to the simulated manual-alignment user on the run's clock and
// carries out what the user does: keys and pen buttons through the scripted input, the pen
// itself through the hand that holds it. Main thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "sim/pen_hand.h"
#include "tools/sim/manual_alignment_user.h"

namespace zp {
struct ProgramParts;
}

namespace zp::simtool {

class ScriptedInput;

class ManualAlignmentDriver final : public QObject {
public:
    ManualAlignmentDriver(ProgramParts& parts, ScriptedInput& input, std::shared_ptr<sim::PenHand> hand,
                          std::function<double()> now);

    void Start();
    const ManualAlignmentUser& User() const { return user_; }

private:
    void Tick();
    ProgramView Look() const;
    void Do(const UserAction& action);

    ProgramParts& parts_;
    ScriptedInput& input_;
    std::shared_ptr<sim::PenHand> hand_;
    std::function<double()> now_;
    ManualAlignmentUser user_;
    cv::Point2d penAt_;
    QTimer timer_;
};

}  // namespace zp::simtool
