/*
 * Tests PrepareDataFolder and EnterDataFolder against a made-up tree. Each test gets a program
 * folder, a user folder path and a defaults folder holding two top-level files and one file in a
 * subfolder. The tests then check which folder is chosen, how many files are copied, that existing
 * user files stay, and how errors are reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the test, so each test has its own tree, and remove_all clears
        // anything left from an earlier run.
        root = fs::temp_directory_path() /
               ("zp_data_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        // All three folders sit under root, so TearDown removes everything a test made.
        places = {root / "bin", root / "home" / "zorvanepen", root / "share" / "zorvanepen"};
        fs::create_directories(places.programFolder);
        fs::create_directories(places.defaultsFolder / "driver");
        Write(places.defaultsFolder / kParamFileName, "default param");
        Write(places.defaultsFolder / "zorvane_chbrd.zvd", "board");
        Write(places.defaultsFolder / "driver" / "sensor.inf", "inf");
    }
    void TearDown() override { fs::remove_all(root); }

    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::string text;
        // Reading up to a NUL character takes the whole file, since these texts contain none.
        std::getline(in, text, '\0');
        return text;
    }

    fs::path root;
    DataFolderPlaces places;
};

TEST_F(DataFolderTest, ProgramFolderWithTheParameterFileIsUsedAsItIs) {
    Write(places.programFolder / kParamFileName, "portable");
    const DataFolderChoice choice = PrepareDataFolder(places);
    EXPECT_EQ(choice.folder, places.programFolder);
    EXPECT_EQ(choice.filesCopied, 0);
    EXPECT_FALSE(fs::exists(places.userFolder));
}

TEST_F(DataFolderTest, FirstStartFillsTheUserFolderWithTheDefaults) {
    const DataFolderChoice choice = PrepareDataFolder(places);
    EXPECT_EQ(choice.folder, places.userFolder);
    // A count of 3 is the two top-level defaults plus driver/sensor.inf, so the copy goes down
    // into subfolders.
    EXPECT_EQ(choice.filesCopied, 3);
    EXPECT_TRUE(choice.problem.empty()) << choice.problem;
    EXPECT_EQ(Read(places.userFolder / kParamFileName), "default param");
    EXPECT_EQ(Read(places.userFolder / "driver" / "sensor.inf"), "inf");
}

TEST_F(DataFolderTest, FilesOfTheUserAreNeverReplaced) {
    fs::create_directories(places.userFolder);
    Write(places.userFolder / "zorvane_chbrd.zvd", "mine");
    const DataFolderChoice choice = PrepareDataFolder(places);
    // Only 2 files are copied, because zorvane_chbrd.zvd already exists in the user folder.
    EXPECT_EQ(choice.filesCopied, 2);
    EXPECT_EQ(Read(places.userFolder / "zorvane_chbrd.zvd"), "mine");
}

TEST_F(DataFolderTest, MissingDefaultsLeaveAnEmptyUserFolder) {
    fs::remove_all(places.defaultsFolder);
    const DataFolderChoice choice = PrepareDataFolder(places);
    EXPECT_EQ(choice.folder, places.userFolder);
    EXPECT_TRUE(fs::is_directory(places.userFolder));
    EXPECT_EQ(choice.filesCopied, 0);
}

TEST_F(DataFolderTest, EnteringMakesItTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    DataFolderChoice choice;
    ASSERT_TRUE(EnterDataFolder(places, choice));
    // fs::canonical resolves links in the temporary path, so both sides are compared in the same
    // resolved form as the current path.
    EXPECT_EQ(fs::current_path(), fs::canonical(places.userFolder));
    // The working directory is put back before TearDown deletes the folder, and later tests do not
    // inherit it.
    fs::current_path(before);
}

TEST_F(DataFolderTest, AUserFolderThatCannotBeMadeIsReported) {
    // A plain file at root/home keeps the user folder under it from being created.
    Write(root / "home", "a file where the folder should be");
    DataFolderChoice choice;
    EXPECT_FALSE(EnterDataFolder(places, choice));
    EXPECT_FALSE(choice.problem.empty());
}

}  // namespace
}  // namespace zp
