// Absolute pointer moves through a virtual input device (/dev/uinput), for desktops without
// an X server the program can reach (Wayland compositors, the console).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "workflows/pointer_output.h"

namespace zp {

class UinputPointerOutput final : public PointerOutput {
public:
    // Creates the device "ZorvanePen pointer" with axes 0 ... 65535 when the device file can
    // be written; Available() tells whether it was.
    explicit UinputPointerOutput(const std::string& deviceFile = "/dev/uinput");
    // Writes the events of an already created device to fd, which it then owns (tests read
    // them from a pipe).
    static std::unique_ptr<UinputPointerOutput> OverCreatedDevice(int fd);
    ~UinputPointerOutput() override;
    UinputPointerOutput(const UinputPointerOutput&) = delete;
    UinputPointerOutput& operator=(const UinputPointerOutput&) = delete;

    bool Available() const;
    // Why the device could not be created; empty when it was.
    const std::string& Error() const { return error_; }
    bool MoveAbsolute(int32_t ax, int32_t ay) override;
    // The position and the button change in one report.
    bool ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) override;
    // The device's axes span the whole monitor layout, as desktops map an absolute pointer:
    // the pen screen's coordinates go to its rectangle inside the layout's bounding box.
    void SetPenArea(const PenArea& area) override;

private:
    struct Adopt {};
    UinputPointerOutput(Adopt, int fd) : fd_(fd) {}
    bool Create(int fd);
    bool WriteAxis(uint16_t code, int32_t value, int32_t& last);
    int32_t DeviceX(int32_t ax) const;
    int32_t DeviceY(int32_t ay) const;

    mutable std::mutex mutex_;
    int fd_ = -1;
    bool created_ = false;  // a device this object made and destroys
    std::string error_;
    PenArea area_;  // empty: the pen screen is the whole layout
    // The values the input core holds for the axes; a new device starts at 0.
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
};

}  // namespace zp
