// Changes the resolution of the simulated desktop's screen while the program runs, as a monitor
// switched to another mode does: the window system reports the screen's new geometry.
#pragma once

namespace zp::simtool {

// The primary screen becomes width x height at the same origin. Main thread. False without a
// screen to change.
bool ChangeScreenResolution(int width, int height);

}  // namespace zp::simtool
