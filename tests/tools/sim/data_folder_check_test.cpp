// The check after a run must name every damaged or missing data file and pass a whole folder.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/screen_correction.h"
#include "settings/wide_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tools/sim/data_folder_check.h"

namespace zp::simtool {
namespace {

namespace fs = std::filesystem;

// A folder as the program leaves it after an alignment: every file written whole.
class DataFolderCheck : public ::testing::Test {
protected:
    // Writes all seven data files whole into the temporary folder, so every test starts from a
    // complete set and then damages or removes only the files it is about.
    void SetUp() override {
        ParamRecord param;
        SetWideText(param.companyName, "Zorvane");
        SetWideText(param.productName, "Pennix 100");
        ASSERT_EQ(WriteParamRecord(folder_ / kParamFileName, param), FileResult::Ok);
        ASSERT_EQ(WriteBoardLayoutRecord(folder_ / kBoardLayoutFileName, BoardLayoutRecord{0, 0, 100, 100, 0}),
                  FileResult::Ok);
        LensTable lenses{};
        lenses.count = 1;
        lenses.entries[0] = {300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f, 0.0f, 0.0f, {}, {}, {}};
        ASSERT_TRUE(WriteLensTable(folder_ / kLensTableFileName, lenses));
        ASSERT_EQ(WriteOptionRecord(folder_ / kOptionFileName, OptionRecord{}), FileResult::Ok);
        AlignmentRecord alignment{};
        alignment.grade = 4;
        ASSERT_EQ(WriteAlignmentRecord(folder_ / kAlignmentFileName, alignment), FileResult::Ok);
        ASSERT_EQ(WriteDisplayAspectRecord(folder_ / kDisplayAspectFileName, DisplayAspectRecord{4.0f, 3.0f, 1}),
                  FileResult::Ok);
        ASSERT_TRUE(WriteScreenCorrection(folder_ / kScreenCorrectionFileName, ScreenCorrection{}));
    }
    // Cuts the file to the given number of bytes with resize_file; a size larger than the file
    // would grow it with zeros instead of damaging it.
    void Truncate(const char* name, std::uintmax_t size) { fs::resize_file(folder_ / name, size); }
    test::TempFolder folder_;
};

// CheckDataFolder returns one message per problem it finds, so an empty vector is a passing
// folder.
TEST_F(DataFolderCheck, AFolderWrittenWholePasses) { EXPECT_EQ(CheckDataFolder(folder_.Path()), std::vector<std::string>{}); }

// Only these four files are removed here; removing the parameter record or the lens table is
// reported, as the damage cases below check.
TEST_F(DataFolderCheck, FilesTheProgramMayLackCanBeAbsent) {
    for (const char* name : {kOptionFileName, kAlignmentFileName, kDisplayAspectFileName, kScreenCorrectionFileName}) {
        fs::remove(folder_ / name);
    }
    EXPECT_EQ(CheckDataFolder(folder_.Path()), std::vector<std::string>{});
}

struct Damage {
    const char* file;
    std::uintmax_t keptBytes;  // the file cut to this size; -1 removes it
};

class DamagedFile : public DataFolderCheck, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsNamedAlone) {
    const Damage d = GetParam();
    // -1 converted to uintmax_t is that type's largest value, far beyond any real file size, so it
    // can mark removal without clashing with a length to cut to.
    if (d.keptBytes == static_cast<std::uintmax_t>(-1)) {
        fs::remove(folder_ / d.file);
    } else {
        Truncate(d.file, d.keptBytes);
    }
    const std::vector<std::string> problems = CheckDataFolder(folder_.Path());
    // Exactly one problem, so damage to one file must not cause other files to be reported as
    // well.
    ASSERT_EQ(problems.size(), 1u);
    // rfind starting at position 0 can only match at the very start, so the message must begin
    // with the damaged file's name and a colon, for example the parameter file cut from 3152 to
    // 3151 bytes.
    EXPECT_EQ(problems[0].rfind(std::string(d.file) + ": ", 0), 0u) << problems[0];
}

// Records of 808, 28, 12 and 3152 bytes cut short; the required files removed.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFile,
                         ::testing::Values(Damage{kAlignmentFileName, 400}, Damage{kOptionFileName, 27},
                                           Damage{kDisplayAspectFileName, 0}, Damage{kParamFileName, 3151},
                                           Damage{kParamFileName, static_cast<std::uintmax_t>(-1)},
                                           Damage{kLensTableFileName, static_cast<std::uintmax_t>(-1)},
                                           Damage{kLensTableFileName, 0}));

}  // namespace
}  // namespace zp::simtool
