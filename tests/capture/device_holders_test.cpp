// A busy camera is named with the user's programs that hold it open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "capture/device_holders.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

void AddProcess(const fs::path& proc, int pid, const std::string& comm, const std::vector<std::string>& files) {
    const fs::path folder = proc / std::to_string(pid);
    fs::create_directories(folder / "fd");
    std::ofstream(folder / "comm") << comm << '\n';
    int fd = 3;
    for (const std::string& file : files) fs::create_symlink(file, folder / "fd" / std::to_string(fd++));
}

TEST(DeviceHolders, NamesTheUsersProcessesThatHoldTheCamera) {
    test::TempFolder folder;
    const fs::path proc = folder.Path() / "proc";
    AddProcess(proc, 4711, "zoom", {"/dev/null", "/dev/video0"});
    AddProcess(proc, 812, "cheese", {"/dev/video0"});
    AddProcess(proc, 900, "obs", {"/dev/video2"});         // another camera
    AddProcess(proc, 77, "zorvanepen", {"/dev/video0"});   // this program itself
    fs::create_directories(proc / "self" / "fd");          // not a process number

    const auto holders = FindDeviceHolders(proc, "/dev/video0", getuid(), 77);
    EXPECT_EQ(holders, (std::vector<DeviceHolder>{{812, "cheese"}, {4711, "zoom"}}));

    // Another user's processes are not looked at.
    EXPECT_TRUE(FindDeviceHolders(proc, "/dev/video0", getuid() + 1, 77).empty());
    EXPECT_TRUE(FindDeviceHolders(folder.Path() / "missing", "/dev/video0", getuid(), 77).empty());
}

}  // namespace
}  // namespace zp
