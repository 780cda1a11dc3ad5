// The work area of the test's X server, as a window manager announces it (_NET_WORKAREA on the
// root window). Kept apart from the tests: Xlib's macros clash with Qt and GoogleTest.
#pragma once

namespace zp::test {

// Announces the work area; false when the display cannot be opened.
bool AnnounceWorkArea(int x, int y, int width, int height);
// Removes the announcement again: the whole screen is the work area.
void WithdrawWorkArea();

}  // namespace zp::test
