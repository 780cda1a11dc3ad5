// The program's own Xlib connections (the hot key's, the pointer output's) and a lost X server.
// Xlib's default answer to a broken connection is exit() on whichever thread noticed it, for
// the pointer output the capture thread, which skips the orderly shutdown. A watched connection
// is marked dead instead (later calls on it do nothing) and the loss handler runs; connections
// that are not watched keep Xlib's own handling.
#pragma once

#include <functional>

namespace zp {

// Starts watching a connection (a Display*, kept opaque so Xlib's macros stay out of headers).
void WatchX11Connection(void* display);
// Whether a watched connection was lost. A lost connection must not be used or closed any more:
// Xlib may still count it as held by the thread that noticed the loss, and would wait for it.
bool X11ConnectionLost(void* display);
// Stops watching; call before closing the connection (or, when it was lost, instead).
void ForgetX11Connection(void* display);
// Runs on the thread that noticed the loss, once per lost connection; it must only hand the
// news on (post to the main thread). An empty function removes the handler.
void SetX11ConnectionLossHandler(std::function<void()> handler);

}  // namespace zp
