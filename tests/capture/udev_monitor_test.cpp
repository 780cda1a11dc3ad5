// The device manager's video devices through the real libudev.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/v4l2/udev_video_monitor.h"

namespace zp {
namespace {

// The video nodes the device manager lists are the /dev/video* nodes there are (none on a
// machine without cameras), and a started monitor stops at once.
TEST(UdevVideoMonitor, ListsTheMachinesVideoNodesAndStopsAtOnce) {
    UdevVideoMonitor monitor;
    std::vector<std::string> listed = monitor.ListVideoNodes();
    std::vector<std::string> present;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0) present.push_back(entry.path().string());
    }
    std::sort(listed.begin(), listed.end());
    std::sort(present.begin(), present.end());
    EXPECT_EQ(listed, present);

    if (!monitor.Start([](const std::string&) {})) {
        GTEST_SKIP() << "the device manager's monitor cannot be opened here";
    }
    const auto before = std::chrono::steady_clock::now();
    monitor.Stop();
    monitor.Stop();  // again: nothing to stop
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
}  // namespace zp
