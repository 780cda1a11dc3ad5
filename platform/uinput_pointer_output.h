// Absolute pointer moves through a virtual input device (/dev/uinput), for desktops without
// an X server the program can reach (Wayland compositors, the console).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "workflows/pointer_output.h"

namespace zp {

class UinputPointerOutput final : public PointerOutput {
public:
    // Creates the device "ZorvanePen pointer" with axes 0 ... 65535 when the device file can
    // be written; Available() tells whether it was.
    explicit UinputPointerOutput(const std::string& deviceFile = "/dev/uinput");
    ~UinputPointerOutput() override;
    UinputPointerOutput(const UinputPointerOutput&) = delete;
    UinputPointerOutput& operator=(const UinputPointerOutput&) = delete;

    bool Available() const;
    // Why the device could not be created; empty when it was.
    const std::string& Error() const { return error_; }
    bool MoveAbsolute(int32_t ax, int32_t ay) override;
    // The position and the button change in one report.
    bool ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) override;

private:
    bool Create(int fd);

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace zp
