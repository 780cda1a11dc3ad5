// Which USB and HID devices are plugged in, named the way the presence rules match them
// ("USB\VID_05E1&PID_0500\...", "HID\VID_7A19&PID_5488\...").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zp {

struct PresentDevice {
    std::string instanceId;  // "USB\VID_xxxx&PID_yyyy[&MI_nn]\<location>" or "HID\VID_xxxx&PID_yyyy\<instance>"
    std::string hardwareId;  // first hardware id: "USB\VID_xxxx&PID_yyyy&REV_zzzz", "HID\VID_xxxx&PID_yyyy"
    std::filesystem::path sysfsFolder;  // the device's folder under the sysfs root
};

// Lists the present USB devices, their interfaces and the HID devices from a sysfs tree
// (normally "/sys"). False, with errorCode set, when the USB device list cannot be read.
bool ListPresentDevices(const std::filesystem::path& sysfsRoot, std::vector<PresentDevice>& out, int32_t& errorCode);

enum PresenceResult : int32_t {
    kPresenceListUnavailable = 0,
    kPresenceNeither = 1,
    kPresenceDongleOnly = 2,
    kPresenceSensorOnly = 3,
    kPresenceBoth = 4,
};

// The sensor is recognised by its VID/PID text inside the upper-cased instance id (so the text
// must be upper case), the RF receiver dongle by any of its three hardware ids.
int32_t CheckDevicePresence(const std::vector<PresentDevice>& devices, const std::string& vidPid);
int32_t CheckDevicePresence(const std::filesystem::path& sysfsRoot, const std::string& vidPid, int32_t& errorCode);

// True when an interface of the device carrying `vidPid` is bound to the kernel driver named
// `driver` (its sysfs "driver" link ends in that name). A camera the UVC driver drives needs no
// driver installation, whatever name it reports.
bool DriverBound(const std::filesystem::path& sysfsRoot, const std::string& vidPid, const std::string& driver);
inline constexpr const char* kUvcDriverName = "uvcvideo";

}  // namespace zp
