// The system calls the V4L2 backend makes, behind one interface so that tests can play a camera.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zp {

// Same contracts as the system calls: -1 (or MAP_FAILED) with errno set on failure.
class V4l2DeviceCalls {
public:
    virtual ~V4l2DeviceCalls() = default;
    virtual int Open(const std::string& path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) = 0;
    virtual int Munmap(void* address, std::size_t length) = 0;
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // The video device nodes ("/dev/video0", ...) in number order.
    virtual std::vector<std::string> ListVideoNodes() = 0;
    // Reads a sysfs attribute (text or binary) whole; false when it cannot be read.
    virtual bool ReadSysfs(const std::string& path, std::string& contents) = 0;
};

}  // namespace zp
