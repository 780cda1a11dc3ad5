// The pen monitor's rectangle as the X server has it, for judging where the X pointer went
// without asking the program: the RandR monitor of the chosen name, else the primary one, else
// the first; the whole root window when RandR lists no more than one monitor.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "workflows/pen_area.h"

namespace zp::simtool {

// Asks the server now (a round trip). `monitor` empty: the primary. None when the server gives
// no usable rectangle.
std::optional<PixelRect> PenMonitorOnX(Display* display, const std::string& monitor);

}  // namespace zp::simtool
