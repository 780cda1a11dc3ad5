// Webcams in a sysfs tree of the test's own, laid out as the kernel lays them out: the USB
// device with its attributes and raw descriptors (a UVC streaming interface with the formats,
// frame sizes and frame intervals of the test's choosing), its video interface, and the
// video4linux capture and metadata nodes linked to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zp::test {

struct SysfsFormat {
    std::string fourcc;  // "YUY2" (uncompressed, by its GUID) or "MJPG"
    std::vector<std::pair<uint16_t, uint16_t>> sizes;
    std::vector<uint32_t> rates = {30};  // frames a second offered at every size
};

struct SysfsCamera {
    std::string port;       // "1-2"
    std::string vendor;     // "046d"
    std::string product;    // "0825"
    std::string name;       // USB product string; empty: none
    std::string serial;     // empty: none
    int node = 0;           // video<node> for capture, video<node + 1> for metadata
    std::vector<SysfsFormat> formats;
    std::string driver = "uvcvideo";  // the interface's driver; empty: none bound
};

inline std::string UvcDescriptors(const std::vector<SysfsFormat>& formats) {
    std::string d;
    const auto add = [&d](std::initializer_list<int> bytes) {
        for (int b : bytes) d.push_back(static_cast<char>(b));
    };
    const auto add32 = [&d](uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    add({18, 1, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 0x6D, 0x04, 0x25, 0x08, 0x00, 0x01, 1, 2, 0, 1});  // device
    add({9, 2, 0, 0, 2, 1, 0, 0x80, 250});                                                           // configuration
    add({9, 4, 0, 0, 1, 0x0E, 0x01, 0x00, 0});                                                      // video control
    add({13, 0x24, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 1, 1});                                      // VC header
    add({9, 4, 1, 0, 0, 0x0E, 0x02, 0x00, 0});                                                      // video streaming
    int formatIndex = 1;
    for (const SysfsFormat& f : formats) {
        const bool mjpeg = f.fourcc == "MJPG";
        if (mjpeg) {
            add({11, 0x24, 0x06, formatIndex, static_cast<int>(f.sizes.size()), 1, 1, 0, 0, 0, 0});
        } else {
            add({27, 0x24, 0x04, formatIndex, static_cast<int>(f.sizes.size())});
            for (char c : f.fourcc) d.push_back(c);
            add({0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71, 16, 1, 0, 0, 0, 0});
        }
        int frameIndex = 1;
        for (const auto& [width, height] : f.sizes) {
            add({26 + 4 * static_cast<int>(f.rates.size()), 0x24, mjpeg ? 0x07 : 0x05, frameIndex++, 0,
                 width & 0xFF, width >> 8, height & 0xFF, height >> 8});
            add32(1000000);                                  // minimum bit rate
            add32(100000000);                                // maximum bit rate
            add32(static_cast<uint32_t>(width) * height * 2);  // frame buffer
            add32(10000000 / f.rates.front());               // default interval
            d.push_back(static_cast<char>(f.rates.size()));
            for (uint32_t rate : f.rates) add32(10000000 / rate);
        }
        ++formatIndex;
    }
    return d;
}

inline void WriteSysfsCamera(const std::filesystem::path& sysfs, const SysfsCamera& camera) {
    namespace fs = std::filesystem;
    const auto write = [](const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    };
    const fs::path device = sysfs / "devices/usb1" / camera.port;
    const std::string interfaceName = camera.port + ":1.0";
    const fs::path interface = device / interfaceName;
    write(device / "idVendor", camera.vendor + "\n");
    write(device / "idProduct", camera.product + "\n");
    write(device / "bcdDevice", "0010\n");
    if (!camera.name.empty()) write(device / "product", camera.name + "\n");
    if (!camera.serial.empty()) write(device / "serial", camera.serial + "\n");
    write(device / "descriptors", UvcDescriptors(camera.formats));
    write(interface / "bInterfaceNumber", "00\n");
    if (!camera.driver.empty()) {
        fs::create_directories(sysfs / "bus/usb/drivers" / camera.driver);
        fs::create_directory_symlink("../../../../bus/usb/drivers/" + camera.driver, interface / "driver");
    }
    fs::create_directories(sysfs / "bus/usb/devices");
    fs::create_directory_symlink("../../../devices/usb1/" + camera.port, sysfs / "bus/usb/devices" / camera.port);
    fs::create_directory_symlink("../../../devices/usb1/" + camera.port + "/" + interfaceName,
                                 sysfs / "bus/usb/devices" / interfaceName);
    for (int index = 0; index < 2; ++index) {
        const fs::path node = sysfs / "class/video4linux" / ("video" + std::to_string(camera.node + index));
        write(node / "name", (camera.name.empty() ? std::string("UVC Camera") : camera.name) + "\n");
        write(node / "index", std::to_string(index) + "\n");
        fs::create_directory_symlink("../../../devices/usb1/" + camera.port + "/" + interfaceName, node / "device");
    }
}

// The pen's receiver as a HID device, as the presence check finds it.
inline void WriteSysfsReceiver(const std::filesystem::path& sysfs) {
    std::filesystem::create_directories(sysfs / "bus/hid/devices/0003:7A19:5488.0004");
}

}  // namespace zp::test
