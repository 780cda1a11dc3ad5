// The installed defaults in the user's data folder across upgrades of the package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_folder.h"
#include "app/shipped_files.h"
#include "settings/atomic_file.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) { return ReadTextFile(file).value_or("<missing>"); }

TEST(ShippedChecksum, IsFnv1a64) {
    // The published FNV-1a test vectors.
    EXPECT_EQ(ShippedChecksum(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(ShippedChecksum("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(ShippedChecksum("foobar"), 0x85944171f73967e8ULL);
}

TEST(ShippedManifest, ReadsItsLinesAndSkipsDamagedOnes) {
    const std::map<std::string, std::uint64_t> manifest =
        ParseShippedManifest("00000000000000ff QVR-DEU.lang\r\n"
                             "garbage\n"
                             "zz000000000000ff bad.lang\n"
                             "0000000000000001 ../escape.lang\n"
                             "af63dc4c8601ec8c readme_eng.html");
    EXPECT_EQ(manifest, (std::map<std::string, std::uint64_t>{{"QVR-DEU.lang", 0xff},
                                                               {"readme_eng.html", 0xaf63dc4c8601ec8cULL}}));
    EXPECT_EQ(ParseShippedManifest(FormatShippedManifest(manifest)), manifest);
    EXPECT_EQ(FormatShippedManifest({{"a", 0xff}}), "00000000000000ff a\n");
}

// One file of the user's folder before and after an upgrade of the package.
struct UpgradeCase {
    const char* name;
    const char* file;
    const char* firstShipped;  // what the old package shipped (and was copied at the first start)
    const char* userCopy;      // what the user's folder holds before the upgrade
    const char* newShipped;    // what the new package ships
    const char* after;         // the user's file after the next start
    const char* beside;        // "shipped-<file>" after the next start; null: none
};

TEST(ShippedFiles, UpgradesReachUnchangedCopiesAndNeverTheUsersChanges) {
    const UpgradeCase cases[] = {
        {"unchanged pack", "QVR-DEU.lang", "20500 = Optionen\n", "20500 = Optionen\n", "20500 = Einstellungen\n",
         "20500 = Einstellungen\n", nullptr},
        {"unchanged help", "readme_eng.html", "<p>old</p>", "<p>old</p>", "<p>new</p>", "<p>new</p>", nullptr},
        {"changed pack", "QVR-DEU.lang", "20500 = Optionen\n", "20500 = Meine Optionen\n",
         "20500 = Einstellungen\n", "20500 = Meine Optionen\n", "20500 = Einstellungen\n"},
        {"same again", "splash.jpg", "JPEG1", "JPEG1", "JPEG1", "JPEG1", nullptr},
        {"record", "zorvane_chbrd.zvd", "old record", "old record", "new record", "old record", nullptr},
    };
    for (const UpgradeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder installed;
        test::TempFolder user;
        std::vector<std::string> problems;
        installed.Write(c.file, c.firstShipped);
        UpdateShippedFiles(installed.Path(), user.Path(), problems);  // the first start
        EXPECT_EQ(Read(user / c.file), c.firstShipped);
        user.Write(c.file, c.userCopy);  // what the user did meanwhile
        installed.Write(c.file, c.newShipped);  // the upgrade
        UpdateShippedFiles(installed.Path(), user.Path(), problems);
        EXPECT_EQ(Read(user / c.file), c.after);
        const fs::path beside = user / (std::string("shipped-") + c.file);
        if (c.beside != nullptr) {
            EXPECT_EQ(Read(beside), c.beside);
        } else {
            EXPECT_FALSE(fs::exists(beside));
        }
        EXPECT_TRUE(problems.empty()) << problems.front();
        // A third start changes nothing more.
        UpdateShippedFiles(installed.Path(), user.Path(), problems);
        EXPECT_EQ(Read(user / c.file), c.after);
    }
}

TEST(ShippedFiles, ACopyOfUnknownOriginIsKeptAsIfChanged) {
    // A folder filled by a version that kept no manifest, or whose manifest was damaged.
    for (const char* manifest : {"", "not a manifest\n"}) {
        test::TempFolder installed;
        test::TempFolder user;
        installed.Write("QVR-DEU.lang", "20500 = Einstellungen\n");
        user.Write("QVR-DEU.lang", "20500 = Optionen\n");
        if (*manifest != '\0') user.Write(kShippedManifestName, manifest);
        std::vector<std::string> problems;
        UpdateShippedFiles(installed.Path(), user.Path(), problems);
        EXPECT_EQ(Read(user / "QVR-DEU.lang"), "20500 = Optionen\n");
        EXPECT_EQ(Read(user / "shipped-QVR-DEU.lang"), "20500 = Einstellungen\n");
    }
}

TEST(ShippedFiles, PrepareDataFolderUpgradesTheUsersFolder) {
    test::TempFolder program;
    test::TempFolder installed;
    test::TempFolder home;
    installed.Write("zorvane_param.zvd", "param");
    installed.Write("zorvane_chbrd.zvd", "board");
    installed.Write("zorvane_detector.zvd", "A=1\n");
    installed.Write("QVR-DEU.lang", "20500 = Optionen\n");
    const DataFolderPlaces places{program.Path(), home / "zorvanepen", installed.Path()};
    std::string error;
    std::vector<std::string> problems;
    ASSERT_EQ(PrepareDataFolder(places, error, &problems), places.userDataFolder) << error;
    installed.Write("QVR-DEU.lang", "20500 = Einstellungen\n");
    ASSERT_EQ(PrepareDataFolder(places, error, &problems), places.userDataFolder) << error;
    EXPECT_EQ(Read(places.userDataFolder / "QVR-DEU.lang"), "20500 = Einstellungen\n");
    EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
}  // namespace zp
