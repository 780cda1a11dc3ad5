// What the pen-button test window counts: eight cells, one per input the pen's receiver sends
// (left and right button, wheel away and toward the user, F5, F11, Enter, Print Screen). Kept
// for the life of the process, so counts carry over from one opening of the window to the next.
#pragma once

#include <array>
#include <cstdint>

namespace zp {

inline constexpr int kButtonTestCells = 8;

// Virtual keys the window reacts to.
inline constexpr std::uint32_t kVkReturn = 0x0D;
inline constexpr std::uint32_t kVkEscape = 0x1B;
inline constexpr std::uint32_t kVkSnapshot = 0x2C;  // Print Screen
inline constexpr std::uint32_t kVkF5 = 0x74;
inline constexpr std::uint32_t kVkF11 = 0x7A;

// Cell names, in cell order.
inline constexpr const char* kButtonTestNames[kButtonTestCells] = {
    "LButton", "RButton", "PageUp", "PageDown", "F5", "F11", "Enter", "PrtScr"};

struct ButtonTestCell {
    bool pressed = false;
    int presses = 0;
};

class ButtonTestState {
public:
    // Each answers the cell the event counted for or changed, or -1 when it was ignored
    // (another key, or a repeat that changes nothing). The answered cell becomes the last
    // pressed one.
    int OnKey(std::uint32_t virtualKey, bool down);
    int OnMouseButton(bool right, bool down);
    int OnWheel(int delta);

    const ButtonTestCell& Cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    int LastPressed() const { return lastPressed_; }
    // The cell that was last before the latest event (to repaint it); -1 when none.
    int PreviousLastPressed() const { return previousLastPressed_; }

private:
    int PressOrRelease(int cell, bool down);
    int CountOnce(int cell);
    int PrintScreen(bool down);
    int Classified(int cell);

    std::array<ButtonTestCell, kButtonTestCells> cells_{};
    int lastPressed_ = -1;
    int previousLastPressed_ = -1;
    bool printDown_ = false;  // Print Screen's key-down arrived and its key-up not yet
};

}  // namespace zp
