// cmake --install into a folder of the test's own: the desktop files are where the desktop looks
// for them and pass their validators, and the installed program starts for a new user without a
// sensor, filling the user's data folder from the installed defaults.
#include <gtest/gtest.h>

#include "tests/packaging/installed_copy.h"
#include "tests/support/temp_folder.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

TEST(Install, GivesADesktopProgramThatStartsForANewUser) {
    TempFolder folder;
    const fs::path prefix = folder / "usr";
    const CommandRun install = RunCommand({ZP_CMAKE_COMMAND, "--install", ZP_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const InstalledCopy copy(prefix);
    copy.ExpectDesktopFiles();
    copy.ExpectValidEntries();

    const fs::path home = folder / "home";
    const CommandRun start = copy.StartProgram(home);
    EXPECT_EQ(start.exitCode, 0) << start.output;
    copy.ExpectDefaultsIn(home / ".local/share/zorvanepen");
}

}  // namespace
}  // namespace zp::test
