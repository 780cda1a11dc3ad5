/*
 * Picks where pen moves go. PointerOrder ranks XTest and uinput from the session's environment
 * values, and MakeDefaultPointerOutput tries each kind in that order, returning the first output
 * that reports itself available. When none does, it returns a NullPointerOutput with movesPointer
 * false.
 */
#include "tools/program/pointer_choice.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/uinput_pointer_output.h"
#include "platform/xtest_pointer_output.h"

namespace zp {
namespace {

// A null pointer and an empty value both count as unset.
bool Set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

// For example, DISPLAY set and no Wayland sign gives [XTest, Uinput]; DISPLAY set on Wayland gives
// [Uinput, XTest]; nothing set gives [Uinput].
std::vector<PointerKind> PointerOrder(const char* display, const char* waylandDisplay, const char* sessionType) {
    const bool wayland = Set(waylandDisplay) || (sessionType != nullptr && std::string_view(sessionType) == "wayland");
    std::vector<PointerKind> order;
    if (wayland) order.push_back(PointerKind::Uinput);
    if (Set(display)) order.push_back(PointerKind::XTest);
    if (!wayland) order.push_back(PointerKind::Uinput);
    return order;
}

PointerChoice MakeDefaultPointerOutput(const std::string& uinputDevice) {
    for (PointerKind kind : PointerOrder(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                         std::getenv("XDG_SESSION_TYPE"))) {
        if (kind == PointerKind::XTest) {
            auto xtest = std::make_unique<XTestPointerOutput>();
            if (xtest->Available()) return {std::move(xtest), true};
            continue;
        }
        // An unwritable device is skipped before any output is built, so it prints no message;
        // only a writable device that still reports itself unavailable prints its error.
        if (::access(uinputDevice.c_str(), W_OK) != 0) continue;
        auto uinput = std::make_unique<UinputPointerOutput>(uinputDevice);
        if (uinput->Available()) return {std::move(uinput), true};
        std::fprintf(stderr, "zorvanepen: no uinput pointer: %s\n", uinput->Error().c_str());
    }
    // Reached only after every kind in the order has failed.
    std::fprintf(stderr, "zorvanepen: no pointer device; the pen will not move the pointer\n");
    return {std::make_unique<NullPointerOutput>(), false};
}

}  // namespace zp
