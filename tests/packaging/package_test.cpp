// The Debian package as a user gets it: built with cpack, its contents listed, checked by
// lintian, unpacked into a folder of the test's own and started there as a new user without a
// sensor. The user's record survives a second start and a newer default set.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/packaging/installed_copy.h"
#include "tests/support/camera_sysfs.h"
#include "tests/support/temp_folder.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

// One case: building the package is the slow part, and every check needs it.
TEST(Package, IsCompletePassesLintianAndRunsUnpackedForANewUser) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian"}) {
        ASSERT_TRUE(OnPath(tool)) << tool << " is missing: ./run installs it";
    }
    TempFolder folder;
    const CommandRun cpack = RunCommand({ZP_CPACK_COMMAND, "-G", "DEB", "--config",
                                         std::string(ZP_BUILD_DIR) + "/CPackConfig.cmake", "-B", (folder / "out").string()},
                                        {}, 600);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.output;
    fs::path deb;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "out")) {
        if (entry.path().extension() == ".deb") deb = entry.path();
    }
    ASSERT_FALSE(deb.empty()) << cpack.output;

    EXPECT_TRUE(std::regex_match(deb.filename().string(), std::regex(R"(zorvanepen_11\.1\.2_[a-z0-9]+\.deb)")))
        << deb.filename();
    const CommandRun contents = RunCommand({"dpkg-deb", "-c", deb.string()});
    ASSERT_EQ(contents.exitCode, 0) << contents.output;
    for (const char* path :
         {"./usr/bin/zorvanepen", "./usr/bin/zorvanepen-param", "./usr/bin/zorvanepen-sim", "./usr/bin/zorvanepen-lab",
          "./usr/share/applications/invalid.zorvanepen.ZorvanePen.desktop",
          "./usr/share/icons/hicolor/48x48/apps/zorvanepen.png", "./usr/share/icons/hicolor/scalable/apps/zorvanepen.svg",
          "./usr/share/metainfo/invalid.zorvanepen.ZorvanePen.metainfo.xml",
          "./usr/lib/udev/rules.d/70-zorvanepen-uinput.rules", "./usr/share/man/man1/zorvanepen.1.gz",
          "./usr/share/man/man1/zorvanepen-param.1.gz", "./usr/share/zorvanepen/zorvane_param.zvd"}) {
        EXPECT_NE(contents.output.find(std::string(path) + "\n"), std::string::npos) << path;
    }
    // Dependencies from the libraries the programs link.
    const CommandRun depends = RunCommand({"dpkg-deb", "-f", deb.string(), "Depends"});
    EXPECT_NE(depends.output.find("libqt6widgets6"), std::string::npos) << depends.output;
    EXPECT_NE(depends.output.find("libc6"), std::string::npos) << depends.output;

    const CommandRun lintian = RunCommand({"lintian", "--no-tag-display-limit", deb.string()}, {}, 600);
    EXPECT_EQ(lintian.output.find("E: "), std::string::npos) << lintian.output;
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;

    const fs::path root = folder / "root";
    const CommandRun unpack = RunCommand({"dpkg-deb", "-x", deb.string(), root.string()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    const InstalledCopy copy(root / "usr");
    copy.ExpectDesktopFiles();
    copy.ExpectValidEntries();

    // First start, no sensor: the message, exit 0, and the user's folder made from the defaults.
    const fs::path home = folder / "home";
    const fs::path userFolder = home / ".local/share/zorvanepen";
    const CommandRun first = copy.StartProgram(home);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    copy.ExpectDefaultsIn(userFolder);

    // The user chooses a webcam: it goes into the user's record, not the installed one.
    const fs::path sysfs = folder / "sys";
    WriteSysfsCamera(sysfs, {"1-4", "046d", "0825", "HD Webcam C270", "", 0, {{"YUY2", {{320, 240}}, {30}}}});
    const CommandRun use = copy.Param(home, {"use", "046d:0825", "--sysfs", sysfs.string()});
    ASSERT_EQ(use.exitCode, 0) << use.output;
    EXPECT_NE(use.output.find((userFolder / "zorvane_param.zvd").string()), std::string::npos) << use.output;

    // A newer package brings another default record.
    const CommandRun upgrade = copy.Param(home, {"write", (copy.Defaults() / "zorvane_param.zvd").string(),
                                                 "companyName=Zorvane", "productName=Pennix 200"});
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.output;

    const CommandRun second = copy.StartProgram(home);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    const CommandRun show = copy.Param(home, {"show", (userFolder / "zorvane_param.zvd").string()});
    EXPECT_NE(show.output.find("\nsensorVidPid=VID_046D&PID_0825\n"), std::string::npos) << show.output;
    EXPECT_NE(show.output.find("\nproductName=Pennix 100\n"), std::string::npos) << show.output;
}

}  // namespace
}  // namespace zp::test
