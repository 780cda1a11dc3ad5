// The pointer output the real program moves: on an X11 session XTest first, then a uinput
// absolute pointer; on a Wayland session (where XTest reaches Xwayland's windows only) uinput
// first; else nowhere, which the program tells its user.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workflows/pointer_output.h"

namespace zp {

enum class PointerKind { XTest, Uinput };

// The order to try the outputs in, from the session's environment values (null: unset).
std::vector<PointerKind> PointerOrder(const char* display, const char* waylandDisplay, const char* sessionType);

struct PointerChoice {
    std::unique_ptr<PointerOutput> output;  // never null
    bool movesPointer = false;              // false: every move is discarded
};

PointerChoice MakeDefaultPointerOutput(const std::string& uinputDevice = "/dev/uinput");

}  // namespace zp
