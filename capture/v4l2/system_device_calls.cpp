/*
 * Forwards the device calls to libv4l2 (open, close, ioctl, mmap, munmap) and poll to the system.
 * It answers the two listing questions from the file system: video nodes under devFolder_ sorted
 * by number, and sysfs attributes read whole under sysfsRoot_.
 */
#include "capture/v4l2/system_device_calls.h"

#include <libv4l2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace zp {

SystemV4l2Calls::SystemV4l2Calls(std::string devFolder, std::string sysfsRoot)
    : devFolder_(std::move(devFolder)), sysfsRoot_(std::move(sysfsRoot)) {}

int SystemV4l2Calls::Open(const std::string& path, int flags) { return v4l2_open(path.c_str(), flags); }

int SystemV4l2Calls::Close(int fd) { return v4l2_close(fd); }

int SystemV4l2Calls::Ioctl(int fd, unsigned long request, void* arg) { return v4l2_ioctl(fd, request, arg); }

void* SystemV4l2Calls::Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) {
    // The address hint is always null, and the offset is widened to the 64-bit type v4l2_mmap
    // takes.
    return v4l2_mmap(nullptr, length, prot, flags, fd, static_cast<int64_t>(offset));
}

int SystemV4l2Calls::Munmap(void* address, std::size_t length) { return v4l2_munmap(address, length); }

int SystemV4l2Calls::Poll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

std::vector<std::string> SystemV4l2Calls::ListVideoNodes() {
    std::vector<std::pair<long, std::string>> nodes;
    std::error_code error;
    // An unreadable folder sets error and the loop runs no pass, so the list comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(devFolder_, error)) {
        const std::string name = entry.path().filename().string();
        // Only "video" followed by one or more digits qualifies, e.g. video10; plain video or
        // video0a is skipped.
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0 ||
            !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        nodes.emplace_back(std::strtol(name.c_str() + 5, nullptr, 10), entry.path().string());
    }
    // Sorting by number puts video2 before video10, which a text sort would reverse.
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> paths;
    for (auto& node : nodes) {
        paths.push_back(std::move(node.second));
    }
    return paths;
}

bool SystemV4l2Calls::ReadSysfs(const std::string& path, std::string& contents) {
    // path is appended to sysfsRoot_ as given, with no separator added.
    std::ifstream file(sysfsRoot_ + path, std::ios::binary);
    if (!file) {
        return false;
    }
    // sysfs reports a nominal size, so read until the end instead of trusting it.
    contents.clear();
    char chunk[4096];
    // Loops while a read fills the chunk or a last partial read returned bytes. That short read
    // sets eof and fail, so success is judged by bad() alone.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        contents.append(chunk, static_cast<std::size_t>(file.gcount()));
    }
    return !file.bad();
}

}  // namespace zp
