/*
 * Builds the message shown when the sensor's device exists but cannot be opened: the path and the
 * system's reason first, then advice chosen by the error number.
 */
#include "capture/device_access_advice.h"

#include <cerrno>
#include <cstring>

namespace zp {

std::string DeviceAccessAdvice(const std::string& devicePath, int32_t errorCode) {
    std::string text = "The sensor is plugged in, but its video device " + devicePath +
                       " cannot be opened: " + std::strerror(errorCode) + ".\n";
    // Either permission error leads to group membership; every other error, EBUSY included, gets
    // the close-or-replug advice.
    if (errorCode == EACCES || errorCode == EPERM) {
        text += "Your user may not use video devices. Add it to the \"video\" group "
                "(for example: sudo usermod -aG video $USER), log out and in again, and start the "
                "program again.";
    } else {
        text += "Close any other program that uses the camera, or plug the sensor in again, and "
                "start the program again.";
    }
    return text;
}

}  // namespace zp
