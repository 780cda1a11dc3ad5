// The screen correction text file.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "settings/screen_correction.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/comma_locale.h"

namespace zp {
namespace {

// Gathers the ten stored coefficients in the order the file numbers them, keys 1 to 9 and then a,
// so one array comparison checks every value the file can carry; spare is left out because the
// file never holds it.
std::array<float, 10> Stored(const ScreenCorrection& c) {
    return {c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.p1, c.p2, c.ox, c.oy};
}

// A complete file in the form FormatScreenCorrection writes: key, equals sign, one blank, value,
// newline, for all ten keys.
const char* kFull = "1= 640\n2= 512\n3= 641.5\n4= 500\n5= 0.01\n6= -0.002\n7= 1e-05\n8= 0\n9= 3\na= -4\n";

struct ParseCase {
    const char* name;
    std::string text;
    std::array<float, 10> values;
};

class ScreenParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ScreenParse, TakesEachLineIntoItsCoefficient) {
    const ScreenCorrection c = ParseScreenCorrection(GetParam().text);
    EXPECT_EQ(Stored(c), GetParam().values);
    // Parsing leaves spare at zero whatever the text holds.
    EXPECT_EQ(c.spare, (std::array<float, 4>{}));
}

// Each case fixes one rule of the parser: a key that is absent leaves its coefficient at 0, the
// blank after the equals sign is optional, a final newline is not needed, CR LF line ends read
// like LF, and an empty text yields all zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenParse,
    testing::Values(
        ParseCase{"Full", kFull, {640, 512, 641.5f, 500, 0.01f, -0.002f, 1e-05f, 0, 3, -4}},
        ParseCase{"MissingLastLine", "1= 640\n2= 512\n3= 641.5\n4= 500\n5= 0.01\n6= -0.002\n7= 1e-05\n8= 0\n9= 3\n",
                  {640, 512, 641.5f, 500, 0.01f, -0.002f, 1e-05f, 0, 3, 0}},
        ParseCase{"NoBlankAfterEquals", "1=1\n2=2\n3=3\n4=4\n5=5\n6=6\n7=7\n8=8\n9=9\na=10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        ParseCase{"Empty", "", {}},
        // A value that cannot be scanned stays 0, and the scan goes on where it stopped.
        ParseCase{"UnreadableValue", "1= 1\n2= x\n3= 3\n", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ParseCase{"SkippedKey", "1= 1\n3= 3\n4= 4\n", {1, 0, 3, 4, 0, 0, 0, 0, 0, 0}},
        ParseCase{"CrLf", "1= 1\r\n2= 2\r\n", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// Values come out with six significant digits as printf's %g gives them: 123456789 becomes
// 1.23457e+08, 0.000123456789 becomes 0.000123457, and p1 and p2, left unset, print as 0.
TEST(ScreenCorrectionFile, FormatsLikePercentG) {
    ScreenCorrection c;
    c.fx = 640;
    c.fy = 0.1f;
    c.cx = 123456789.0f;
    c.cy = -1.5f;
    c.k1 = 1e-7f;
    c.k2 = 0.000123456789f;
    c.ox = 2.5f;
    c.oy = -0.25f;
    EXPECT_EQ(FormatScreenCorrection(c),
              "1= 640\n2= 0.1\n3= 1.23457e+08\n4= -1.5\n5= 1e-07\n6= 0.000123457\n7= 0\n8= 0\n9= 2.5\na= -0.25\n");
}

// Inside the block a locale with a decimal comma is active; the file must still be written and
// read with a point, or the text would hold "0,5" and the parse would stop at the comma.
TEST(ScreenCorrectionFile, IgnoresTheLocale) {
    std::string text;
    float parsed = 0.0f;
    {
        const test::CommaLocale comma;
        ASSERT_TRUE(comma.Active());
        ScreenCorrection c;
        c.fx = 0.5f;
        text = FormatScreenCorrection(c);
        parsed = ParseScreenCorrection("1= 0.5\n").fx;
    }
    EXPECT_EQ(text.substr(0, 7), "1= 0.5\n");
    EXPECT_EQ(parsed, 0.5f);
}

// With no file, the defaults come from the screen size, each half rounded down: 1281 gives 640 for
// fx and cx, 1025 gives 512 for fy and cy. The distortion terms and offsets are set to 0, and
// these values are then written to the file.
TEST(ScreenCorrectionFile, MissingFileGetsScreenDefaultsWritten) {
    test::TempFolder folder;
    const auto file = folder / "zorvane_screen.zvd";
    const ScreenCorrection c = LoadScreenCorrection(file, 1281, 1025);
    EXPECT_EQ(Stored(c), (std::array<float, 10>{640, 512, 640, 512, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(test::ReadText(file), "1= 640\n2= 512\n3= 640\n4= 512\n5= 0\n6= 0\n7= 0\n8= 0\n9= 0\na= 0\n");
}

// A file that exists is only parsed, even when keys are missing: cx stays 0 instead of taking the
// screen default, and the file is not rewritten with the full set.
TEST(ScreenCorrectionFile, ExistingFileIsReadNotRewritten) {
    test::TempFolder folder;
    const auto file = folder / "zorvane_screen.zvd";
    test::WriteText(file, "1= 7\n");
    const ScreenCorrection c = LoadScreenCorrection(file, 1280, 1024);
    EXPECT_EQ(c.fx, 7.0f);
    EXPECT_EQ(c.cx, 0.0f);
    EXPECT_EQ(test::ReadText(file), "1= 7\n");
}

TEST(ScreenCorrectionFile, RoundTripsThroughTheFile) {
    test::TempFolder folder;
    const auto file = folder / "zorvane_screen.zvd";
    ScreenCorrection c = ParseScreenCorrection(kFull);
    c.spare = {1, 2, 3, 4};  // never stored
    ASSERT_TRUE(WriteScreenCorrection(file, c));
    ScreenCorrection back;
    ASSERT_TRUE(ReadScreenCorrection(file, back));
    EXPECT_EQ(Stored(back), Stored(c));
    EXPECT_EQ(back.spare, (std::array<float, 4>{}));
    // Writing into a folder that does not exist reports failure rather than creating the folder.
    EXPECT_FALSE(WriteScreenCorrection(folder / "missing" / "zorvane_screen.zvd", c));
}

}  // namespace
}  // namespace zp
