// The pen settings text file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/atomic_file.h"
#include "settings/pen_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

// Arguments follow the PenSettings field order: tip button, press frames, release frames, then the
// right-click time in milliseconds.
PenSettings Make(int32_t tip, int32_t press, int32_t release, int32_t rightMs) { return {tip, press, release, rightMs}; }

struct PenParseCase {
    const char* name;
    std::string text;
    PenSettings expected;
};

class PenParse : public testing::TestWithParam<PenParseCase> {};

TEST_P(PenParse, ReadsWhatItCanAndKeepsDefaultsForTheRest) {
    EXPECT_EQ(ParsePenSettings(GetParam().text), GetParam().expected);
}

// The empty case gives the defaults 0, 2, 3 and 1000. Unknown keys and lines with no "=" are
// skipped. A value that is out of range, not a whole number or empty leaves that key at its
// default. For a repeated key, the last line wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, PenParse,
    testing::Values(
        PenParseCase{"Empty", "", Make(0, 2, 3, 1000)},
        PenParseCase{"AllFields", "tip_button=1\npress_frames=4\nrelease_frames=5\nright_click_ms=0\n", Make(1, 4, 5, 0)},
        PenParseCase{"BlanksAndWindowsLineEnds", "  tip_button = 1 \r\nright_click_ms=1500\r\n", Make(1, 2, 3, 1500)},
        PenParseCase{"UnknownKeysAndStrayLinesAreSkipped", "monitor=HDMI-1\nnonsense\ntip_button=1", Make(1, 2, 3, 1000)},
        PenParseCase{"OutOfRangeKeepsTheDefault", "press_frames=0\nrelease_frames=31\nright_click_ms=-1\ntip_button=2",
                     Make(0, 2, 3, 1000)},
        PenParseCase{"NotAWholeNumberKeepsTheDefault", "press_frames=3.5\nrelease_frames=x\nright_click_ms=\n",
                     Make(0, 2, 3, 1000)},
        PenParseCase{"TheLastOfARepeatedKeyHolds", "press_frames=4\npress_frames=6\n", Make(0, 6, 3, 1000)}),
    [](const testing::TestParamInfo<PenParseCase>& p) { return std::string(p.param.name); });

// Loading a missing file returns the defaults without creating the file.
TEST(PenSettingsFile, MissingFileGivesTheDefaultsAndWritesNothing) {
    test::TempFolder folder;
    EXPECT_EQ(LoadPenSettings(folder / kPenSettingsFileName), PenSettings{});
    EXPECT_FALSE(std::filesystem::exists(folder / kPenSettingsFileName));
}

TEST(PenSettingsFile, WrittenSettingsReadBackAndTheFileIsPlainText) {
    test::TempFolder folder;
    const PenSettings chosen = Make(1, 3, 4, 800);
    ASSERT_TRUE(WritePenSettings(folder / kPenSettingsFileName, chosen));
    EXPECT_EQ(LoadPenSettings(folder / kPenSettingsFileName), chosen);
    // The file holds one key=value line per field, in a fixed order, each ending in a plain line
    // break.
    EXPECT_EQ(ReadTextFile(folder / kPenSettingsFileName),
              std::optional<std::string>("tip_button=1\npress_frames=3\nrelease_frames=4\nright_click_ms=800\n"));
}

}  // namespace
}  // namespace zp
