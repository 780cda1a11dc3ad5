/*
 * Turns a sysfs tree into Windows-style ids for USB devices, USB interfaces and HID devices, then
 * answers presence questions by searching those id texts. ListPresentDevices is the single source:
 * both CheckDevicePresence overloads and DriverBound call it and scan its list. USB entries come
 * first in sorted name order, then HID entries. Only an unreadable USB device folder is reported
 * as a failure; an unreadable attribute just drops the entry or its revision.
 */
#include "capture/device_presence.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "capture/sensor_identity.h"

namespace zp {

namespace {

namespace fs = std::filesystem;

// These are matched as substrings of the upper-cased instance id, so each must be written in upper
// case.
const std::array<const char*, 3> kDongleIds = {"HID\\VID_7A19&PID_5488", "HID\\VID_9999&PID_0001", "HID\\VID_3F0C&PID_0C03"};

// Returns the first line with trailing carriage returns and spaces cut, or empty when the file
// cannot be read.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

bool IsHex4(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Returns the entries sorted by path. On an error the loop stops with error set, and the entries
// read so far are still returned.
std::vector<fs::path> SortedEntries(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// "0003:7A19:5488.0001": bus, vendor, product, instance.
bool ParseHidName(const std::string& name, std::string& vendor, std::string& product, std::string& instance) {
    // The separators sit at fixed positions 4, 9 and 14, and the bus digits are not checked. A
    // name of exactly 15 characters gives an empty instance.
    if (name.size() < 15 || name[4] != ':' || name[9] != ':' || name[14] != '.') return false;
    vendor = name.substr(5, 4);
    product = name.substr(10, 4);
    instance = name.substr(15);
    return IsHex4(vendor) && IsHex4(product);
}

}  // namespace

bool ListPresentDevices(const fs::path& sysfsRoot, std::vector<PresentDevice>& out, int32_t& errorCode) {
    out.clear();
    errorCode = 0;
    std::error_code error;
    const fs::path usbFolder = sysfsRoot / "bus/usb/devices";
    const std::vector<fs::path> usb = SortedEntries(usbFolder, error);
    if (error) {
        // Falls back to ENOENT so a false result never carries errorCode 0.
        errorCode = error.value() != 0 ? error.value() : ENOENT;
        return false;
    }
    for (const fs::path& entry : usb) {
        const std::string name = entry.filename().string();
        // A device folder has idVendor and idProduct. An interface folder has neither and falls
        // through to the interface branch below.
        const std::string vendor = UpperAscii(ReadAttribute(entry / "idVendor"));
        const std::string product = UpperAscii(ReadAttribute(entry / "idProduct"));
        if (IsHex4(vendor) && IsHex4(product)) {
            const std::string ids = "VID_" + vendor + "&PID_" + product;
            std::string revision = UpperAscii(ReadAttribute(entry / "bcdDevice"));
            std::string serial = ReadAttribute(entry / "serial");
            PresentDevice device;
            // The serial number names the device when it has one; otherwise its sysfs name, such
            // as "1-2", is used.
            device.instanceId = "USB\\" + ids + "\\" + (serial.empty() ? name : serial);
            device.hardwareId = "USB\\" + ids + (IsHex4(revision) ? "&REV_" + revision : "");
            device.sysfsFolder = entry;
            out.push_back(device);
            continue;
        }
        // An interface "1-2:1.0" takes the ids of its device "1-2".
        const auto colon = name.find(':');
        // An entry without a colon or an interface number is neither a device with ids nor an
        // interface, and is dropped.
        const std::string interfaceNumber = ReadAttribute(entry / "bInterfaceNumber");
        if (colon == std::string::npos || interfaceNumber.empty()) continue;
        const fs::path parent = usbFolder / name.substr(0, colon);
        const std::string parentVendor = UpperAscii(ReadAttribute(parent / "idVendor"));
        const std::string parentProduct = UpperAscii(ReadAttribute(parent / "idProduct"));
        if (!IsHex4(parentVendor) || !IsHex4(parentProduct)) continue;
        // Parent ids ABCD and 1234 with interface "00" give "VID_ABCD&PID_1234&MI_00".
        const std::string ids = "VID_" + parentVendor + "&PID_" + parentProduct + "&MI_" + UpperAscii(interfaceNumber);
        PresentDevice device;
        device.instanceId = "USB\\" + ids + "\\" + name;
        device.hardwareId = "USB\\" + ids;
        device.sysfsFolder = entry;
        out.push_back(device);
    }
    // HID devices are listed when the HID bus is there; a missing bus only means none.
    std::error_code hidError;
    // hidError is never checked, so a failed HID listing keeps the USB entries already collected.
    for (const fs::path& entry : SortedEntries(sysfsRoot / "bus/hid/devices", hidError)) {
        std::string vendor, product, instance;
        if (!ParseHidName(entry.filename().string(), vendor, product, instance)) continue;
        PresentDevice device;
        const std::string ids = "HID\\VID_" + UpperAscii(vendor) + "&PID_" + UpperAscii(product);
        device.instanceId = ids + "\\" + instance;
        device.hardwareId = ids;
        device.sysfsFolder = entry;
        out.push_back(device);
    }
    return true;
}

int32_t CheckDevicePresence(const std::vector<PresentDevice>& devices, const std::string& vidPid) {
    bool dongle = false;
    bool sensor = false;
    for (const PresentDevice& device : devices) {
        const std::string id = UpperAscii(device.instanceId);
        if (!dongle) {
            dongle = std::any_of(kDongleIds.begin(), kDongleIds.end(), [&](const char* d) { return id.find(d) != std::string::npos; });
        }
        // Case-sensitive on purpose: a lower-case VID/PID text never matches.
        if (!sensor && !vidPid.empty()) {
            sensor = id.find(vidPid) != std::string::npos;
        }
        if (dongle && sensor) break;
    }
    // An empty list or an empty vidPid can only give kPresenceNeither or kPresenceDongleOnly.
    if (sensor && dongle) return kPresenceBoth;
    if (sensor) return kPresenceSensorOnly;
    if (dongle) return kPresenceDongleOnly;
    return kPresenceNeither;
}

int32_t CheckDevicePresence(const fs::path& sysfsRoot, const std::string& vidPid, int32_t& errorCode) {
    std::vector<PresentDevice> devices;
    // kPresenceListUnavailable is 0, distinct from kPresenceNeither; errorCode holds the reason.
    if (!ListPresentDevices(sysfsRoot, devices, errorCode)) return kPresenceListUnavailable;
    return CheckDevicePresence(devices, vidPid);
}

bool DriverBound(const fs::path& sysfsRoot, const std::string& vidPid, const std::string& driver) {
    std::vector<PresentDevice> devices;
    int32_t errorCode = 0;
    if (vidPid.empty() || !ListPresentDevices(sysfsRoot, devices, errorCode)) return false;
    for (const PresentDevice& device : devices) {
        // The device and each of its interfaces contain vidPid in their instance ids, so every one
        // is tried, and the first bound to `driver` decides.
        if (UpperAscii(device.instanceId).find(vidPid) == std::string::npos) continue;
        std::error_code error;
        // The link's last component is the driver's name, for example "uvcvideo".
        const fs::path target = fs::read_symlink(device.sysfsFolder / "driver", error);
        if (!error && target.filename() == driver) return true;
    }
    return false;
}

}  // namespace zp
