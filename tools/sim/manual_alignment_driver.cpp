/*
 * Drives the manual alignment as a simulated user. A 10 ms timer calls Tick, which takes a
 * ProgramView of the program's mode, steps and current dot and hands it, with the current time, to
 * user_. Each action user_ returns is then carried out. Keys and mouse buttons go through
 * ScriptedInput, while touches go to the shared PenHand.
 */
#include "tools/sim/manual_alignment_driver.h"

#include "app/app_runtime.h"
#include "tools/program/program.h"
#include "tools/sim/scripted_input.h"
#include "workflows/mode_state.h"
#include "workflows/pen_workflows.h"

namespace zp::simtool {

namespace {
constexpr int kLookMs = 10;
}  // namespace

ManualAlignmentDriver::ManualAlignmentDriver(ProgramParts& parts, ScriptedInput& input,
                                             std::shared_ptr<sim::PenHand> hand, std::function<double()> now)
    : parts_(parts), input_(input), hand_(std::move(hand)), now_(std::move(now)) {
    timer_.setInterval(kLookMs);
    // Start must be called for the timer to run; until then no action is taken.
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void ManualAlignmentDriver::Start() { timer_.start(); }

ProgramView ManualAlignmentDriver::Look() const {
    const ModeState& modes = parts_.runtime.App().Modes();
    ProgramView view;
    view.mode = modes.mode.Load();
    view.autoStep = modes.autoStep.Load();
    view.manualStep = modes.manualStep.Load();
    // The dots as the manual screen draws them, and the board as laid out on this desktop.
    view.currentDot = parts_.workflows.Feed().Dots().dots.current;
    // A negative currentDot means no dot is shown, so dotAt keeps its default.
    if (view.currentDot >= 0) view.dotAt = DotScreenPosition(parts_.workflows.Feed().Pattern(), view.currentDot);
    return view;
}

void ManualAlignmentDriver::Tick() {
    // Several actions may come back from a single look, and they are carried out in the order
    // given.
    for (const UserAction& action : user_.Look(Look(), now_())) Do(action);
}

void ManualAlignmentDriver::Do(const UserAction& action) {
    switch (action.what) {
        case UserDoes::AskForManualAlignment: {
            KeyChord ctrlM;
            ctrlM.key = Qt::Key_M;
            ctrlM.ctrl = true;
            input_.SendKey(ctrlM);
            break;
        }
        case UserDoes::StartDots:
            // A press followed at once by a release makes one full left click. PressButton and
            // ReleaseButton send them separately, so the button can be held across ticks.
            input_.SendButton({0.0, "left", true});
            input_.SendButton({0.0, "left", false});
            break;
        case UserDoes::TouchAt:
            // The position is kept so that LiftPen lifts at the spot last touched.
            penAt_ = action.at;
            hand_->Hold(penAt_, true);
            break;
        case UserDoes::PressButton:
            input_.SendButton({0.0, "left", true});
            break;
        case UserDoes::ReleaseButton:
            input_.SendButton({0.0, "left", false});
            break;
        case UserDoes::LiftPen:
            hand_->Hold(penAt_, false);
            break;
        case UserDoes::PutPenDown:
            hand_->LetGo();
            break;
    }
}

}  // namespace zp::simtool
