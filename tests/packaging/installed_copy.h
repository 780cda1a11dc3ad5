// An installed copy of the program in a folder of the test's own (from cmake --install or an
// unpacked package), started and checked as a new user on a desktop would meet it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zp::test {

struct CommandRun {
    int exitCode = -1;  // -1: did not start, did not end in time, or was killed by a signal
    std::string output;  // standard output and error together
};

// Runs argv (argv[0] from PATH or a path) with the given environment changes (an empty value
// removes the variable); a run that outlasts `seconds` is killed.
CommandRun RunCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment = {},
                      int seconds = 120);

// The installed program tree under `prefix` (its bin/, share/, lib/).
class InstalledCopy {
public:
    explicit InstalledCopy(std::filesystem::path prefix) : prefix_(std::move(prefix)) {}

    // Starts bin/zorvanepen off-screen as a user whose home is `home`, with a private runtime
    // folder and no XDG data or config folders of its own.
    CommandRun StartProgram(const std::filesystem::path& home) const;
    // bin/zorvanepen-param with the same environment.
    CommandRun Param(const std::filesystem::path& home, const std::vector<std::string>& args) const;

    // Every file the menu, the icon theme, the man pages and udev need, and the programs.
    void ExpectDesktopFiles() const;
    // desktop-file-validate and appstreamcli validate on the installed entry and metainfo.
    void ExpectValidEntries() const;
    // The user's data folder holds every installed default (top level of share/zorvanepen).
    void ExpectDefaultsIn(const std::filesystem::path& userFolder) const;

    const std::filesystem::path& Prefix() const { return prefix_; }
    std::filesystem::path Defaults() const { return prefix_ / "share/zorvanepen"; }

private:
    std::map<std::string, std::string> UserEnvironment(const std::filesystem::path& home) const;

    std::filesystem::path prefix_;
};

}  // namespace zp::test
