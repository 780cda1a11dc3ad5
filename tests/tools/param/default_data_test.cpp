// The default data set the build puts beside the executables.
#include <gtest/gtest.h>

#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "tests/support/run_program.h"

namespace zp {
namespace {

class DefaultDataSet : public testing::Test {
protected:
    void SetUp() override {
        bin_ = test::BinFolder();
        // An empty path fails setup, and the message points at the ZP_BIN_DIR variable.
        ASSERT_FALSE(bin_.empty()) << "ZP_BIN_DIR is not set";
    }
    std::filesystem::path bin_;
};

// The shipped param record must read back as FileResult::Ok and hold the product texts and values
// checked below.
TEST_F(DefaultDataSet, EveryShippedRecordReadsBackWithResultZero) {
    ParamRecord param;
    ASSERT_EQ(ReadParamRecord(bin_ / kParamFileName, param), FileResult::Ok);
    EXPECT_EQ(ToUtf8(param.companyName), "Zorvane");
    EXPECT_EQ(ToUtf8(param.productName), "Pennix 100");
    EXPECT_EQ(ToUtf8(param.sensorVidPid), "VID_05E1&PID_0500");
    EXPECT_EQ(param.frequency, 60);
    EXPECT_EQ(param.thresholdStages[5].brightness, 24);

    // The record starts filled with ones, so the zeros expected below show that the read wrote
    // every field.
    BoardLayoutRecord board{1, 1, 1, 1, 1};
    ASSERT_EQ(ReadBoardLayoutRecord(bin_ / kBoardLayoutFileName, board), FileResult::Ok);
    EXPECT_EQ(board.xOffset, 0);
    EXPECT_EQ(board.yOffset, 0);
    EXPECT_EQ(board.cellWidth, 100);
    EXPECT_EQ(board.cellHeight, 100);
    EXPECT_EQ(board.extra, 0);
}

TEST_F(DefaultDataSet, LensTableFitsTheDefaultSensor) {
    LensTable table;
    ASSERT_TRUE(ReadLensTable(bin_ / kLensTableFileName, table));
    // At least three lenses: a standard one at entry 0, plus one shorter and one longer focal
    // length checked below.
    ASSERT_GE(table.count, 3);
    float shortest = 1e9f, longest = 0.0f;
    for (int i = 0; i < table.count; ++i) {
        const LensRecord& lens = table.entries[static_cast<std::size_t>(i)];
        EXPECT_TRUE(IsUsableLens(lens)) << "entry " << i;
        // A 320 x 240 picture: the principal point near its centre, barrel distortion.
        EXPECT_NEAR(lens.cx, 160.0f, 20.0f);
        EXPECT_NEAR(lens.cy, 120.0f, 20.0f);
        EXPECT_LE(lens.k1, 0.0f);
        shortest = std::min(shortest, lens.fx);
        longest = std::max(longest, lens.fx);
    }
    const LensRecord& standard = table.entries[0];
    EXPECT_NEAR(standard.fx, 300.0f, 60.0f);
    EXPECT_LT(standard.k1, 0.0f);
    // Entry 0 must lie strictly between the shortest and the longest fx, so the table offers a
    // wider and a narrower lens.
    EXPECT_LT(shortest, standard.fx) << "a wider lens";
    EXPECT_GT(longest, standard.fx) << "a narrower lens";
    EXPECT_TRUE(SelectLens(table, 0));
}

TEST_F(DefaultDataSet, ToolShowsTheShippedRecord) {
    // The param tool's show command must read the shipped file and print its productName line.
    const auto run = test::RunProgram(bin_ / "zorvanepen-param", {"show", (bin_ / kParamFileName).string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nproductName=Pennix 100\n"), std::string::npos);
}

}  // namespace
}  // namespace zp
