#include "tools/program/pointer_choice.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/uinput_pointer_output.h"
#include "platform/xtest_pointer_output.h"

namespace zp {

std::unique_ptr<PointerOutput> MakeDefaultPointerOutput() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        auto xtest = std::make_unique<XTestPointerOutput>();
        if (xtest->Available()) return xtest;
    }
    constexpr const char* kUinput = "/dev/uinput";
    if (::access(kUinput, W_OK) == 0) {
        auto uinput = std::make_unique<UinputPointerOutput>(kUinput);
        if (uinput->Available()) return uinput;
        std::fprintf(stderr, "zorvanepen: no uinput pointer: %s\n", uinput->Error().c_str());
    }
    std::fprintf(stderr, "zorvanepen: no pointer device; the pen will not move the pointer\n");
    return std::make_unique<NullPointerOutput>();
}

}  // namespace zp
