/*
 * Turns each look at the program into the user's next actions. Outside manual alignment, the user
 * asks for it once the program has waited the reaction time, then again after each retry time.
 * Inside it, the user clicks to start the dots, then moves the pen onto each green dot and holds
 * the button. Look chooses by mode and manual step, ActOnWait times the reactions, TouchDots aims
 * and presses, and Rest releases and lifts. Flags and times carried between looks make each call
 * depend on the ones before it.
 */
#include "tools/sim/manual_alignment_user.h"

#include "workflows/mode_state.h"

namespace zp::simtool {

namespace {

constexpr int32_t kStepWaitingForStart = 1;
constexpr int32_t kStepAskingForDots = 5;

}  // namespace

// Dot indexes run row by row, and NodePosition takes a 1-based column and row: with 7 columns, dot
// 9 gives node (3, 2). A pattern without columns counts as one column, so the modulo never divides
// by zero.
cv::Point2d DotScreenPosition(const AlignmentPattern& pattern, int32_t dot) {
    const int32_t columns = pattern.Columns() > 0 ? pattern.Columns() : 1;
    const cv::Point node = pattern.NodePosition(dot % columns + 1, dot / columns + 1);
    return {node.x + 0.5, node.y + 0.5};
}

// Once manual alignment has been seen, leaving it makes the user release, lift and put the pen
// down once, and the user never asks for alignment again.
std::vector<UserAction> ManualAlignmentUser::Look(const ProgramView& view, double now) {
    std::vector<UserAction> out;
    if (view.mode != ModeManualAlign) {
        Rest(out);
        if (entered_ && !putDown_) {
            out.push_back({UserDoes::PutPenDown, {}});
            putDown_ = true;
        }
        if (entered_) return out;
        // Any other screen clears the wait, so a later wait starts its reaction time afresh.
        const bool waiting = view.mode == ModeIdle || (view.mode == ModeAutoAlign && view.autoStep == 1);
        if (!waiting) {
            waitingFor_ = Wait::None;
        } else if (ActOnWait(Wait::ForAlignment, now)) {
            out.push_back({UserDoes::AskForManualAlignment, {}});
            ++requests_;
        }
        return out;
    }
    // putDown_ is cleared so that entering again would lead to one more PutPenDown on the next
    // exit.
    entered_ = true;
    putDown_ = false;
    if (view.manualStep == kStepWaitingForStart) {
        Rest(out);
        if (ActOnWait(Wait::ForDots, now)) out.push_back({UserDoes::StartDots, {}});
        return out;
    }
    waitingFor_ = Wait::None;
    // A negative currentDot means no dot is asked for, so the pen stays off the screen.
    if (view.manualStep == kStepAskingForDots && view.currentDot >= 0) {
        TouchDots(view, now, out);
    } else {
        Rest(out);  // preparing, computing, checking for hot spots: hands off
    }
    return out;
}

// Example: a wait first seen at 10.0 gives false at 10.3, true at 10.5, false until 13.5, and true
// again at 13.5.
bool ManualAlignmentUser::ActOnWait(Wait wait, double now) {
    if (waitingFor_ != wait) {
        waitingFor_ = wait;
        waitingSince_ = now;
        lastTry_ = -1.0;
    }
    if (now - waitingSince_ < kReactionSeconds) return false;
    if (lastTry_ >= 0 && now - lastTry_ < kRetrySeconds) return false;
    lastTry_ = now;
    return true;
}

void ManualAlignmentUser::TouchDots(const ProgramView& view, double now, std::vector<UserAction>& out) {
    if (buttonDown_) {
        // The program moving on to another dot shows that it took (or gave up) this one.
        if (view.currentDot != pressedDot_ || now - pressedSince_ >= kHoldLimitSeconds) Rest(out);
        return;
    }
    // The pen touches again whenever the dot or its position changes, and the button goes down
    // only after the pen has rested kAimSeconds on the same spot.
    if (!touching_ || touchedDot_ != view.currentDot || touchedAt_ != view.dotAt) {
        out.push_back({UserDoes::TouchAt, view.dotAt});
        touching_ = true;
        touchedDot_ = view.currentDot;
        touchedAt_ = view.dotAt;
        touchedSince_ = now;
        return;
    }
    if (now - touchedSince_ < kAimSeconds) return;
    out.push_back({UserDoes::PressButton, {}});
    buttonDown_ = true;
    pressedDot_ = view.currentDot;
    pressedSince_ = now;
    ++presses_;
}

// The button is released before the pen is lifted; calling this again does nothing once both are
// done.
void ManualAlignmentUser::Rest(std::vector<UserAction>& out) {
    if (buttonDown_) {
        out.push_back({UserDoes::ReleaseButton, {}});
        buttonDown_ = false;
    }
    if (touching_) {
        out.push_back({UserDoes::LiftPen, {}});
        touching_ = false;
    }
}

}  // namespace zp::simtool
