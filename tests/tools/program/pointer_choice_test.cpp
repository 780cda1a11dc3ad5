// Which pointer output the program tries first, by the session's environment.
#include <gtest/gtest.h>

#include "tools/program/pointer_choice.h"

namespace zp {
namespace {

using Order = std::vector<PointerKind>;

// Each row gives DISPLAY, WAYLAND_DISPLAY and XDG_SESSION_TYPE (null for unset) and the order
// expected: any sign of Wayland puts Uinput first, and XTest is offered only when a display is
// named; the last row expects empty values to count as unset.
TEST(PointerChoice, WaylandSessionsTryUinputFirst) {
    struct Case {
        const char* label;
        const char* display;
        const char* wayland;
        const char* session;
        Order order;
    };
    const Case cases[] = {
        {"X11 session", ":0", nullptr, "x11", {PointerKind::XTest, PointerKind::Uinput}},
        {"X11, no session type", ":0", nullptr, nullptr, {PointerKind::XTest, PointerKind::Uinput}},
        {"Wayland with Xwayland", ":0", "wayland-0", "wayland", {PointerKind::Uinput, PointerKind::XTest}},
        {"Wayland display only", ":1", "wayland-0", nullptr, {PointerKind::Uinput, PointerKind::XTest}},
        {"Wayland session type only", ":0", nullptr, "wayland", {PointerKind::Uinput, PointerKind::XTest}},
        {"Wayland without Xwayland", nullptr, "wayland-0", "wayland", {PointerKind::Uinput}},
        {"console", nullptr, nullptr, "tty", {PointerKind::Uinput}},
        {"empty values", "", "", "", {PointerKind::Uinput}},
    };
    for (const Case& c : cases) {
        // The label names the failing row, since all rows run in this one test.
        EXPECT_EQ(PointerOrder(c.display, c.wayland, c.session), c.order) << c.label;
    }
}

}  // namespace
}  // namespace zp
