// Who has a camera open: the user's own processes whose open files include the device node, as
// /proc tells. A busy camera is then named with the program that holds it.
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

// "The camera /dev/video0 is in use by zoom (process 4711). Close that program, then choose
// Retry." with every holder named; a plainer text when none of the user's programs shows.
std::string BusyCameraText(const std::string& devicePath, const std::vector<DeviceHolder>& holders);

}  // namespace zp
