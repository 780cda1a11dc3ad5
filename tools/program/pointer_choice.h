// The pointer output the real program moves: XTest on an X11 display, else a uinput absolute
// pointer when /dev/uinput can be written, else nowhere.
#pragma once

#include <memory>

#include "workflows/pointer_output.h"

namespace zp {

std::unique_ptr<PointerOutput> MakeDefaultPointerOutput();

}  // namespace zp
