// Where the pointer injector sends its absolute moves: the X server, a uinput device, or the
// simulator's recorder. Coordinates are 0 ... 65535 across the desktop on both axes.
#pragma once

#include <cstdint>

namespace zp {

class PointerOutput {
public:
    virtual ~PointerOutput() = default;
    // One absolute pointer move. False when the move could not be sent; callers ignore it, as
    // a lost move is corrected by the next frame.
    virtual bool MoveAbsolute(int32_t ax, int32_t ay) = 0;
};

// Discards every move (no pointer device could be opened).
class NullPointerOutput final : public PointerOutput {
public:
    bool MoveAbsolute(int32_t, int32_t) override { return false; }
};

}  // namespace zp
