// The real device calls: libv4l2 for the video nodes, the file system for sysfs.
#pragma once

#include <string>

#include "capture/v4l2/device_calls.h"

namespace zp {

// Implements V4l2DeviceCalls against the running system, holding only the two folder roots and no
// descriptors of its own.
class SystemV4l2Calls final : public V4l2DeviceCalls {
public:
    explicit SystemV4l2Calls(std::string devFolder = "/dev", std::string sysfsRoot = "/sys");

    int Open(const std::string& path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int Munmap(void* address, std::size_t length) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::vector<std::string> ListVideoNodes() override;
    bool ReadSysfs(const std::string& path, std::string& contents) override;

private:
    // Folder whose videoN entries ListVideoNodes returns.
    std::string devFolder_;
    // Prefix put in front of every ReadSysfs path; no slash is inserted between them.
    std::string sysfsRoot_;
};

}  // namespace zp
