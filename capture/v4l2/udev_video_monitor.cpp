/*
 * Watches udev for video4linux devices on a background thread and calls a callback with the node
 * of each added device; it also lists current nodes by enumeration. Start builds the monitor and
 * an eventfd, then runs Watch, which polls both. Stop writes to the eventfd to wake the thread,
 * joins it, then frees the eventfd and monitor. The udev context lives as long as the object,
 * while monitor, eventfd and thread exist only between Start and Stop.
 */
#include "capture/v4l2/udev_video_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace zp {

namespace {
constexpr const char* kVideoSubsystem = "video4linux";
}  // namespace

// udev_new may return null; Start then fails and ListVideoNodes returns an empty list.
UdevVideoMonitor::UdevVideoMonitor() : udev_(udev_new()) {}

UdevVideoMonitor::~UdevVideoMonitor() {
    Stop();
    if (udev_ != nullptr) udev_unref(udev_);
}

bool UdevVideoMonitor::Start(OnAdded onAdded) {
    // Stopping first makes a second Start replace the earlier watch rather than leave its thread
    // running.
    Stop();
    if (udev_ == nullptr || !onAdded) return false;
    // The "udev" source delivers events after udev has handled them, so their device nodes exist
    // by then.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr) return false;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, kVideoSubsystem, nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0 || wakeFd_ < 0) {
        // Stop releases whatever was created, including an eventfd opened before a failed filter.
        Stop();
        return false;
    }
    // The callback is moved into the thread and runs there, never on the caller's thread.
    thread_ = std::thread([this, onAdded = std::move(onAdded)] { Watch(onAdded); });
    return true;
}

void UdevVideoMonitor::Stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Any count written makes the eventfd readable, which ends Watch.
        [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
        // Joining before closing keeps the thread from polling a closed descriptor.
        thread_.join();
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
    if (monitor_ != nullptr) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

void UdevVideoMonitor::Watch(OnAdded onAdded) {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        // A timeout of -1 waits until an event or the wake; an interrupt retries, and any other
        // poll error ends the thread without a word.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake is checked first, so a stop wins over pending device events.
        if ((fds[1].revents & POLLIN) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (device == nullptr) continue;
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        // Only add events that carry a device node reach the callback; removals and other actions
        // are dropped.
        if (action != nullptr && std::strcmp(action, "add") == 0 && node != nullptr) onAdded(node);
        udev_device_unref(device);
    }
}

std::vector<std::string> UdevVideoMonitor::ListVideoNodes() const {
    std::vector<std::string> nodes;
    if (udev_ == nullptr) return nodes;
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) return nodes;
    udev_enumerate_add_match_subsystem(enumerate, kVideoSubsystem);
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    // Each entry's syspath is opened as a device to read its node; entries without one are
    // skipped.
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        if (device == nullptr) continue;
        if (const char* node = udev_device_get_devnode(device)) nodes.emplace_back(node);
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

}  // namespace zp
