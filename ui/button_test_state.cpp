#include "ui/button_test_state.h"

namespace zp {

int ButtonTestState::Classified(int cell) {
    previousLastPressed_ = lastPressed_;
    lastPressed_ = cell;
    return cell;
}

int ButtonTestState::PressOrRelease(int cell, bool down) {
    ButtonTestCell& state = cells_[static_cast<std::size_t>(cell)];
    // A held key repeats its key-down: only a change of the flag counts, and the press is
    // counted once, when it is released.
    if (state.pressed == down) return -1;
    state.pressed = down;
    if (!down) ++state.presses;
    return Classified(cell);
}

int ButtonTestState::CountOnce(int cell) {
    ButtonTestCell& state = cells_[static_cast<std::size_t>(cell)];
    state.pressed = false;
    ++state.presses;
    return Classified(cell);
}

// Some desktops keep the key-down of Print Screen for themselves, others (X11) deliver both:
// a press counts at its key-down, or at its key-up when no key-down came.
int ButtonTestState::PrintScreen(bool down) {
    if (down) {
        if (printDown_) return -1;  // a held key repeats its key-down
        printDown_ = true;
        return CountOnce(7);
    }
    if (printDown_) {
        printDown_ = false;
        return -1;
    }
    return CountOnce(7);
}

int ButtonTestState::OnKey(std::uint32_t virtualKey, bool down) {
    switch (virtualKey) {
        case kVkF5: return PressOrRelease(4, down);
        case kVkF11: return PressOrRelease(5, down);
        case kVkReturn: return PressOrRelease(6, down);
        case kVkSnapshot: return PrintScreen(down);
        default: return -1;
    }
}

int ButtonTestState::OnMouseButton(bool right, bool down) { return PressOrRelease(right ? 1 : 0, down); }

int ButtonTestState::OnWheel(int delta) { return CountOnce(delta > 0 ? 2 : 3); }

}  // namespace zp
