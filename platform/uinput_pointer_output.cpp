#include "platform/uinput_pointer_output.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zp {

namespace {

constexpr int32_t kAxisMax = 65535;
constexpr char kDeviceName[] = "ZorvanePen pointer";

bool WriteEvent(int fd, uint16_t type, uint16_t code, int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return write(fd, &event, sizeof(event)) == static_cast<ssize_t>(sizeof(event));
}

bool SetupAxis(int fd, uint16_t code) {
    uinput_abs_setup setup{};
    setup.code = code;
    setup.absinfo.minimum = 0;
    setup.absinfo.maximum = kAxisMax;
    return ioctl(fd, UI_ABS_SETUP, &setup) == 0;
}

}  // namespace

UinputPointerOutput::UinputPointerOutput(const std::string& deviceFile) {
    const int fd = open(deviceFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = deviceFile + ": " + std::strerror(errno);
        return;
    }
    if (!Create(fd)) {
        error_ = deviceFile + ": cannot create the pointer device (" + std::strerror(errno) + ")";
        close(fd);
        return;
    }
    fd_ = fd;
    created_ = true;
}

std::unique_ptr<UinputPointerOutput> UinputPointerOutput::OverCreatedDevice(int fd) {
    return std::unique_ptr<UinputPointerOutput>(new UinputPointerOutput(Adopt{}, fd));
}

bool UinputPointerOutput::Create(int fd) {
    // The buttons also make desktops treat the device as a pointer (an absolute mouse, like a
    // virtual machine's tablet); they are pressed only when the pen's light is its button.
    if (ioctl(fd, UI_SET_EVBIT, EV_KEY) != 0 || ioctl(fd, UI_SET_KEYBIT, BTN_LEFT) != 0 ||
        ioctl(fd, UI_SET_KEYBIT, BTN_RIGHT) != 0) {
        return false;
    }
    if (ioctl(fd, UI_SET_EVBIT, EV_ABS) != 0 || ioctl(fd, UI_SET_ABSBIT, ABS_X) != 0 ||
        ioctl(fd, UI_SET_ABSBIT, ABS_Y) != 0) {
        return false;
    }
    if (ioctl(fd, UI_SET_EVBIT, EV_SYN) != 0) return false;
    if (ioctl(fd, UI_SET_PROPBIT, INPUT_PROP_POINTER) != 0) return false;
    if (!SetupAxis(fd, ABS_X) || !SetupAxis(fd, ABS_Y)) return false;
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x7a19;
    setup.id.product = 0x0001;
    std::strncpy(setup.name, kDeviceName, UINPUT_MAX_NAME_SIZE - 1);
    if (ioctl(fd, UI_DEV_SETUP, &setup) != 0) return false;
    return ioctl(fd, UI_DEV_CREATE) == 0;
}

UinputPointerOutput::~UinputPointerOutput() {
    if (fd_ >= 0) {
        if (created_) ioctl(fd_, UI_DEV_DESTROY);
        close(fd_);
    }
}

bool UinputPointerOutput::Available() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

bool UinputPointerOutput::MoveAbsolute(int32_t ax, int32_t ay) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return false;
    const bool x = WriteAxis(ABS_X, DeviceX(ax), lastX_);
    const bool y = WriteAxis(ABS_Y, DeviceY(ay), lastY_);
    const bool syn = WriteEvent(fd_, EV_SYN, SYN_REPORT, 0);
    return x && y && syn;
}

bool UinputPointerOutput::ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return false;
    // The press or release lands where the pen is, even after the mouse moved the pointer.
    const bool x = WriteAxis(ABS_X, DeviceX(ax), lastX_);
    const bool y = WriteAxis(ABS_Y, DeviceY(ay), lastY_);
    const bool key = WriteEvent(fd_, EV_KEY, button == PointerButton::Right ? BTN_RIGHT : BTN_LEFT, down ? 1 : 0);
    const bool syn = WriteEvent(fd_, EV_SYN, SYN_REPORT, 0);
    return x && y && key && syn;
}

void UinputPointerOutput::SetPenArea(const PenArea& area) {
    std::lock_guard<std::mutex> lock(mutex_);
    area_ = area;
}

int32_t UinputPointerOutput::DeviceX(int32_t ax) const {
    return PenAbsoluteToLayoutAbsolute(std::clamp(ax, 0, kAxisMax), area_.penScreen.x, area_.penScreen.width,
                                       area_.layout.x, area_.layout.width);
}

int32_t UinputPointerOutput::DeviceY(int32_t ay) const {
    return PenAbsoluteToLayoutAbsolute(std::clamp(ay, 0, kAxisMax), area_.penScreen.y, area_.penScreen.height,
                                       area_.layout.y, area_.layout.height);
}

bool UinputPointerOutput::WriteAxis(uint16_t code, int32_t value, int32_t& last) {
    // The input core drops an absolute value equal to the one it holds, so a move to where the
    // pen already was would not reach the desktop after the mouse moved the pointer away:
    // one step aside and back inside the same report.
    bool written = true;
    if (value == last) {
        written = WriteEvent(fd_, EV_ABS, code, value < kAxisMax ? value + 1 : value - 1);
    }
    written = WriteEvent(fd_, EV_ABS, code, value) && written;
    last = value;
    return written;
}

}  // namespace zp
