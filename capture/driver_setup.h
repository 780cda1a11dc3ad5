// The sensor's driver package: how much of it is installed under the system folder, and
// registering its INF again. The system folder stands for the Windows directory of the
// package's own layout; it is a folder the platform layer names (the program uses
// "<data folder>/system"), so nothing outside the program's own folders is ever changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp {

struct DriverSetupPaths {
    std::filesystem::path systemFolder;   // the package's Windows directory
    std::filesystem::path programFolder;  // the folder holding the program; empty when unknown
    std::filesystem::path sysfsRoot = "/sys";
    // Removes the machine-wide autorun entry; the application supplies it.
    std::function<void()> removeMachineAutorun;
    // Whether the program runs with a superuser's rights; empty: asks the system.
    std::function<bool()> runsPrivileged;
};

enum DriverFilesResult : int32_t { kNoDriverFile = 0, kSomeDriverFiles = 1, kAllDriverFiles = 2 };
enum RegisteredInfResult : int32_t { kNoRegisteredInf = 0, kRegisteredInfWithoutPnf = 1, kRegisteredInfWithPnf = 2 };
enum InstallationStateResult : int32_t { kNotInstalled = 0, kPartlyInstalled = 1, kCompletelyInstalled = 2 };
enum InstallDriverResult : int32_t { kInfRegistered = 0, kInstallSystemError = -1, kInfNotFound = -2 };

inline constexpr int kDriverPackageFiles = 24;

class DriverSetup {
public:
    DriverSetup(std::string vidPid, DriverSetupPaths paths);

    // Tests shorten the pause between releasing and registering.
    void SetReleaseWait(std::chrono::milliseconds wait) { releaseWait_ = wait; }

    int32_t CountDriverFiles() const;
    int32_t FindRegisteredInf() const;
    int32_t InstallationState() const;
    void ReleaseDriver();
    int32_t InstallDriver(bool releaseFirst);

    // The package's files found, counted or not (for diagnostics and tests).
    int CountPresentFiles() const;
    // The sysfs "remove" file of the USB device whose ids are exactly the VID/PID text; none
    // when the text is not a complete "VID_xxxx&PID_yyyy" or no such device is present.
    std::optional<std::filesystem::path> SensorRemoveFile() const;

private:
    std::filesystem::path InfFolder() const;
    bool NamesSensor(const std::filesystem::path& inf) const;
    std::vector<std::filesystem::path> RegisteredInfs() const;
    void RemoveSensorDeviceNode() const;

    std::string vidPid_;
    DriverSetupPaths paths_;
    std::chrono::milliseconds releaseWait_{1000};
};

// Finds a path below root the way the package's own file system would: each component
// compared without regard to case. Empty when it does not exist.
std::filesystem::path FindNoCase(const std::filesystem::path& root, const std::filesystem::path& relative);

// "oem*.inf" files of a folder, ordered by name without regard to case.
std::vector<std::filesystem::path> OemInfFiles(const std::filesystem::path& folder);

}  // namespace zp
