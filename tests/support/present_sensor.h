// A data folder's view of a machine with the sensor plugged in: the sensor's USB device and the
// pen receiver's HID device in a sysfs tree of the test's own, and the driver-setup folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "capture/driver_setup.h"

namespace zp::test {

// The sensor's USB device and the pen's HID device as the driver check looks them up.
inline void WriteSensorDeviceTree(const std::filesystem::path& sysfs) {
    const auto write = [](const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    write(sysfs / "bus/usb/devices/1-2/idVendor", "05e1\n");
    write(sysfs / "bus/usb/devices/1-2/idProduct", "0500\n");
    write(sysfs / "bus/usb/devices/1-2/bcdDevice", "0100\n");
    std::filesystem::create_directories(sysfs / "bus/hid/devices/0003:7A19:5488.0004");
}

// The device tree under <folder>/sys and the driver folders under `folder`.
inline DriverSetupPaths PresentSensorPaths(const std::filesystem::path& folder) {
    DriverSetupPaths paths;
    paths.sysfsRoot = folder / "sys";
    paths.systemFolder = folder / "system";
    paths.programFolder = folder;
    WriteSensorDeviceTree(paths.sysfsRoot);
    std::filesystem::create_directories(paths.systemFolder);
    return paths;
}

}  // namespace zp::test
