// Where the pointer injector sends its absolute moves and button events: the X server, a
// uinput device, or the simulator's recorder. Coordinates are 0 ... 65535 across the desktop on
// both axes.
#pragma once

#include <cstdint>

#include "workflows/pen_area.h"

namespace zp {

enum class PointerButton { Left, Right };

class PointerOutput {
public:
    virtual ~PointerOutput() = default;
    // One absolute pointer move. False when the move could not be sent; callers ignore it, as
    // a lost move is corrected by the next frame.
    virtual bool MoveAbsolute(int32_t ax, int32_t ay) = 0;
    // The pointer put at (ax, ay) and a button pressed (down) or released there. Outputs that
    // cannot press buttons answer false.
    virtual bool ButtonAbsolute(int32_t /*ax*/, int32_t /*ay*/, PointerButton /*button*/, bool /*down*/) {
        return false;
    }
    // The pen screen and the monitor layout as they are now; called at start and at every
    // display change, from the main thread. Outputs that send desktop-wide values ignore it.
    virtual void SetPenArea(const PenArea& /*area*/) {}
};

// Discards every move (no pointer device could be opened).
class NullPointerOutput final : public PointerOutput {
public:
    bool MoveAbsolute(int32_t, int32_t) override { return false; }
};

}  // namespace zp
