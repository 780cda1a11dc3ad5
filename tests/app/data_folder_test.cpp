/*
 * Tests PrepareDataFolder, which picks the folder the program reads its records from. It uses the
 * program folder when that folder already holds the parameter record, and otherwise creates a
 * per-user folder and fills it from the installed defaults. Each test builds its own layout under
 * a fresh temporary folder, calls PrepareDataFolder, and checks the returned path, the copied
 * contents, and either the error text or the optional list of problems. SetUp fills places_ and
 * creates the program and defaults folders, so it must run before any test writes a file. The user
 * folder is left for PrepareDataFolder to make.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/data_folder.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The user folder lies below root_/home, so a plain file written at root_/home is enough
        // to make creating it fail.
        places_ = {root_ / "bin", root_ / "home/.local/share/zorvanepen", root_ / "share/zorvanepen"};
        fs::create_directories(places_.programFolder);
        fs::create_directories(places_.installedDefaults);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a Read right after it sees the text.
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    // Copies the whole file through its stream buffer, so the text comes back exactly as written.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // scratch_ is declared before root_ so it is constructed first and root_ can take its path;
    // swapping the two would read a folder that does not exist yet.
    test::TempFolder scratch_{"zp_data"};
    fs::path root_ = scratch_.Path();
    DataFolderPlaces places_;
};

// With the parameter record already in the program folder, that folder is used and the user folder
// is not even created.
TEST_F(DataFolder, TheProgramFolderWinsWhenItHoldsTheParameterRecord) {
    Write(places_.programFolder / "zorvane_param.zvd", "p");
    std::string error;
    EXPECT_EQ(PrepareDataFolder(places_, error), places_.programFolder);
    EXPECT_FALSE(fs::exists(places_.userDataFolder));
}

// Copying skips names the user already has: the missing parameter record is copied, while the
// user's option record keeps "mine" instead of the default.
TEST_F(DataFolder, TheUserFolderIsFilledWithoutReplacingTheUsersFiles) {
    Write(places_.installedDefaults / "zorvane_param.zvd", "default");
    Write(places_.installedDefaults / "zorvane_option.zvd", "default");
    fs::create_directories(places_.userDataFolder);
    Write(places_.userDataFolder / "zorvane_option.zvd", "mine");
    std::string error;
    EXPECT_EQ(PrepareDataFolder(places_, error), places_.userDataFolder);
    EXPECT_EQ(Read(places_.userDataFolder / "zorvane_param.zvd"), "default");
    EXPECT_EQ(Read(places_.userDataFolder / "zorvane_option.zvd"), "mine");
}

TEST_F(DataFolder, AUserFolderThatCannotBeMadeIsReported) {
    // A plain file where the home folder should be stops the user folder from being created, so
    // there is no result and the error text is filled.
    Write(root_ / "home", "a file where a folder should be");
    std::string error;
    EXPECT_FALSE(PrepareDataFolder(places_, error).has_value());
    EXPECT_FALSE(error.empty());
}

// Only the parameter and detector defaults exist, so the chbrd default is the one missing; exactly
// one problem is reported, it quotes that default's full path, and the other defaults are still
// copied.
TEST_F(DataFolder, AMissingDefaultIsNamedAndTheOthersAreStillCopied) {
    Write(places_.installedDefaults / "zorvane_param.zvd", "default");
    Write(places_.installedDefaults / "zorvane_detector.zvd", "default");
    std::string error;
    std::vector<std::string> problems;
    EXPECT_EQ(PrepareDataFolder(places_, error, &problems), places_.userDataFolder);
    EXPECT_EQ(Read(places_.userDataFolder / "zorvane_param.zvd"), "default");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find((places_.installedDefaults / "zorvane_chbrd.zvd").string()), std::string::npos)
        << problems[0];

    // Once the user has the file, nothing is missing any more.
    Write(places_.userDataFolder / "zorvane_chbrd.zvd", "mine");
    // Cleared so that the second call's report is checked on its own.
    problems.clear();
    EXPECT_EQ(PrepareDataFolder(places_, error, &problems), places_.userDataFolder);
    EXPECT_TRUE(problems.empty());
}

// Even with the whole defaults folder gone, the user folder is still returned, and the first
// problem names the defaults folder itself.
TEST_F(DataFolder, NoInstalledDefaultsAtAllIsNamed) {
    fs::remove_all(places_.installedDefaults);
    std::string error;
    std::vector<std::string> problems;
    EXPECT_EQ(PrepareDataFolder(places_, error, &problems), places_.userDataFolder);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find(places_.installedDefaults.string()), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace zp
