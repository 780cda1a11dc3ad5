/*
 * Finds the processes of one user, other than `self`, that hold a given device node open. For each
 * numbered process entry under a proc-style root it checks the owner, then the descriptor links,
 * then reads the command name. Each holder is listed once, and the list is sorted by process
 * number.
 */
#include "capture/device_holders.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace zp {

namespace fs = std::filesystem;

std::vector<DeviceHolder> FindDeviceHolders(const fs::path& procRoot, const std::string& devicePath, uid_t user,
                                            int self) {
    std::vector<DeviceHolder> holders;
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator(procRoot, error)) {
        const std::string name = process.path().filename().string();
        // Only all-digit entry names are processes; any other entry is skipped.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const int pid = std::stoi(name);
        struct stat owner {};
        // The process folder's own owner uid is the process's user.
        if (pid == self || stat(process.path().c_str(), &owner) != 0 || owner.st_uid != user) continue;
        std::error_code fdError;
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            // A descriptor whose link cannot be read sets linkError and is skipped.
            if (fs::read_symlink(fd.path(), linkError).string() != devicePath || linkError) continue;
            DeviceHolder holder{pid, {}};
            std::ifstream comm(process.path() / "comm");
            std::getline(comm, holder.name);
            holders.push_back(holder);
            // One matching descriptor is enough, so each process is added once.
            break;
        }
    }
    std::sort(holders.begin(), holders.end(), [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
    return holders;
}

}  // namespace zp
