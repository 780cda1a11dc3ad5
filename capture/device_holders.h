// Who has a camera open: the user's own processes whose open files include the device node, as
// /proc tells. A busy camera is then named with the program that holds it (app/camera_busy_text.h).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zp {

struct DeviceHolder {
    int pid = 0;
    std::string name;  // the process's command name
    bool operator==(const DeviceHolder&) const = default;
};

// procRoot: "/proc" (tests give a folder of their own). Processes of other users and the
// process `self` are left out; the list is in process-number order.
std::vector<DeviceHolder> FindDeviceHolders(const std::filesystem::path& procRoot, const std::string& devicePath,
                                            uid_t user, int self);

}  // namespace zp
