/*
 * Finds the pen monitor's rectangle through RandR, falling back to the root window's size when
 * monitors cannot be listed or there is at most one. PenMonitorOnX checks that RandR is 1.5 or
 * later, lists the active monitors, and picks one by name, then the primary one, then the first.
 * The helpers ask the root window's current geometry and turn a monitor's name atom into text.
 */
#include "tools/sim/x_screen_geometry.h"

#include <X11/extensions/Xrandr.h>

namespace zp::simtool {
namespace {

std::optional<PixelRect> RootRect(Display* display) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Asked, not taken from the connection's start: a mode change resizes the root window.
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth)) {
        return std::nullopt;
    }
    // The root window's offset is dropped; its rectangle always starts at 0, 0.
    return PixelRect{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

std::string AtomText(Display* display, Atom atom) {
    if (atom == None) return {};
    char* text = XGetAtomName(display, atom);
    if (text == nullptr) return {};
    std::string name(text);
    XFree(text);
    return name;
}

}  // namespace

std::optional<PixelRect> PenMonitorOnX(Display* display, const std::string& monitor) {
    if (display == nullptr) return std::nullopt;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Monitors came with RandR 1.5.
    const bool monitors = XRRQueryExtension(display, &eventBase, &errorBase) &&
                          XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    if (!monitors) return RootRect(display);
    int count = 0;
    // True asks for active monitors only; the list is freed on every path below.
    XRRMonitorInfo* list = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (list == nullptr || count <= 1) {
        if (list != nullptr) XRRFreeMonitors(list);
        return RootRect(display);
    }
    int chosen = 0;
    bool named = false;
    for (int i = 0; i < count; ++i) {
        if (!monitor.empty() && AtomText(display, list[i].name) == monitor) {
            chosen = i;
            named = true;
            break;
        }
    }
    // Runs only when no name matched; with no primary either, chosen stays 0, the first monitor.
    for (int i = 0; i < count && !named; ++i) {
        if (list[i].primary) {
            chosen = i;
            break;
        }
    }
    const XRRMonitorInfo& m = list[chosen];
    const PixelRect rect{m.x, m.y, m.width, m.height};
    XRRFreeMonitors(list);
    // The rectangle is copied before the list is freed; an empty one gives none.
    if (rect.width <= 0 || rect.height <= 0) return std::nullopt;
    return rect;
}

}  // namespace zp::simtool
