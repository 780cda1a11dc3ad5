// The lens table text reader, its scanning rules and entry selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/lens_table.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

// Builds one table line with all twelve keys A to L in order, each holding base plus its position,
// joined by sep and closed by end. Line(10) gives "A=10\tB=11\t...\tL=21\n", so Values(10) below
// is exactly what a full parse of that line must yield.
std::string Line(int base, const char* sep = "\t", const char* end = "\n") {
    std::string line;
    const char keys[] = "ABCDEFGHIJKL";
    for (int i = 0; i < 12; ++i) {
        if (i > 0) line += sep;
        line += keys[i];
        line += "=" + std::to_string(base + i);
    }
    return line + end;
}

// One parse scenario: the text fed in, the entry count ParseLensTable must report for it, and the
// entries to compare field by field.
struct ParseCase {
    const char* name;
    std::string text;
    int count;
    // Expected fx ... oy' (12 values) of the entries checked, by index.
    std::vector<std::pair<int, std::vector<float>>> entries;
};

std::vector<float> Values(int base) {
    std::vector<float> v;
    for (int i = 0; i < 12; ++i) v.push_back(float(base + i));
    return v;
}

// Lists a record's twelve floats in the order keys A to L fill them, so one check can compare a
// parsed entry with Values(base).
std::vector<float> Fields(const LensRecord& l) {
    return {l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.offsetA.x, l.offsetA.y, l.offsetB.x, l.offsetB.y};
}

class LensParse : public testing::TestWithParam<ParseCase> {};

TEST_P(LensParse, FollowsTheScanningRules) {
    LensTable table;
    // Starts from a selection of 2 so the check below shows that parsing clears any earlier
    // selection to -1.
    table.selected = 2;
    ParseLensTable(GetParam().text, table);
    EXPECT_EQ(table.count, GetParam().count);
    EXPECT_EQ(table.selected, -1);
    for (const auto& [index, values] : GetParam().entries) {
        EXPECT_EQ(Fields(table.entries[static_cast<std::size_t>(index)]), values) << "entry " << index;
    }
}

const std::vector<float> kZeros(12, 0.0f);

// Note how a spot that does not fit is handled. In "LeadingBlankLineDoesNotFit" the scan stops
// before any value and leaves one all-zero entry. In "WrongLetterKeepsValuesBefore" the scan keeps
// A to C of the second line and never reaches the third, so the count is 2, not 3. An empty text
// still counts as one zero entry.
INSTANTIATE_TEST_SUITE_P(
    Table, LensParse,
    testing::Values(
        ParseCase{"ThreeLines", Line(10) + Line(20) + Line(30), 3, {{0, Values(10)}, {2, Values(30)}}},
        ParseCase{"EmptyFileGivesOneZeroEntry", "", 1, {{0, kZeros}}},
        ParseCase{"NoFinalNewline", Line(10) + Line(20, "\t", ""), 2, {{1, Values(20)}}},
        ParseCase{"BlanksForTabs", Line(10, "  ") + Line(20, " \t "), 2, {{0, Values(10)}, {1, Values(20)}}},
        ParseCase{"CarriageReturns", Line(10, "\t", "\r\n") + Line(20, "\t", "\r\n"), 2, {{1, Values(20)}}},
        ParseCase{"TrailingBlankLines", Line(10) + "\n\n  \n", 1, {{0, Values(10)}}},
        ParseCase{"NoBlankBetweenFields", Line(10, ""), 1, {{0, Values(10)}}},
        ParseCase{"GFormats", "A=3e2\tB=+300\tC=160.5\tD=1.2e+02\tE=-0.12\tF=.02\tG=0\tH=-0\tI=1\tJ=-1\tK=2.5\tL=-2.5\n",
                  1, {{0, {300, 300, 160.5f, 120, -0.12f, 0.02f, 0, 0, 1, -1, 2.5f, -2.5f}}}},
        // The scan stops at the first character that does not fit, keeping what it read.
        ParseCase{"WrongLetterKeepsValuesBefore",
                  Line(10) + "A=1\tB=2\tC=3\tX=4\tE=5\n" + Line(30), 2,
                  {{0, Values(10)}, {1, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        ParseCase{"LowerCaseKey", "a=1\n", 1, {{0, kZeros}}},
        ParseCase{"MissingEquals", "A=1\tB 2\n", 1, {{0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        ParseCase{"NotANumber", "A=1\tB=abc\n", 1, {{0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        ParseCase{"CutShort", "A=1\tB=2\tC=", 1, {{0, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        ParseCase{"LeadingBlankLineDoesNotFit", "\n" + Line(10), 1, {{0, kZeros}}},
        // The table holds five; a sixth and seventh line are left alone.
        ParseCase{"SevenLinesKeepFive", Line(10) + Line(20) + Line(30) + Line(40) + Line(50) + Line(60) + Line(70), 5,
                  {{4, Values(50)}}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// A line the alignment refined ends with one tab before its line break; any other white space
// there, or a line cut short, is a vendor's line.
struct MarkCase {
    const char* name;
    std::string text;
    std::vector<bool> refined;  // per entry, count entries
};

class LensRefinedMark : public testing::TestWithParam<MarkCase> {};

TEST_P(LensRefinedMark, TellsRefinedLinesFromVendorLines) {
    LensTable table;
    ParseLensTable(GetParam().text, table);
    // The length of the expectation list doubles as the entry count, so a case that miscounts
    // entries fails here before any mark is read.
    ASSERT_EQ(table.count, static_cast<int32_t>(GetParam().refined.size()));
    for (int32_t i = 0; i < table.count; ++i) {
        EXPECT_EQ(IsRefinedLine(table, i), GetParam().refined[static_cast<std::size_t>(i)]) << "entry " << i;
    }
    // An index equal to the count or below zero lies outside the table, and IsRefinedLine answers
    // false for it.
    EXPECT_FALSE(IsRefinedLine(table, table.count));
    EXPECT_FALSE(IsRefinedLine(table, -1));
}

// "TabBeforeCarriageReturn" shows that a closing tab before "\r\n" still counts.
// "TabAtTheEndOfTheText" shows that it counts when the text ends with no line break at all.
INSTANTIATE_TEST_SUITE_P(
    Table, LensRefinedMark,
    testing::Values(MarkCase{"VendorLines", Line(10) + Line(20), {false, false}},
                    MarkCase{"TabBeforeNewline", Line(10) + Line(20, "\t", "\t\n"), {false, true}},
                    MarkCase{"TabBeforeCarriageReturn", Line(10, "\t", "\t\r\n") + Line(20), {true, false}},
                    MarkCase{"TabAtTheEndOfTheText", Line(10) + Line(20, "\t", "\t"), {false, true}},
                    MarkCase{"TwoTabs", Line(10, "\t", "\t\t\n"), {false}},
                    MarkCase{"BlankBeforeTab", Line(10, "\t", " \t\n"), {false}},
                    MarkCase{"TabThenBlank", Line(10, "\t", "\t \n"), {false}},
                    MarkCase{"CutShortBeforeTheTab", "A=1\tB=2\t\n", {false}}),
    [](const testing::TestParamInfo<MarkCase>& param) { return std::string(param.param.name); });

// The count starts at 2 so the check below can show that a failed read leaves the table as it was.
TEST(LensTableFile, MissingFileIsAFailureAndLeavesTheTable) {
    test::TempFolder folder;
    LensTable table;
    table.count = 2;
    EXPECT_FALSE(ReadLensTable(folder / "zorvane_detector.zvd", table));
    EXPECT_EQ(table.count, 2);
}

TEST(LensTableFile, WrittenTableReadsBack) {
    test::TempFolder folder;
    LensTable table;
    // The offset pairs get distinct fractional values so the read-back compares all twelve written
    // fields, not only zeros.
    table.entries[0] = {300.0f, 301.5f, 160.0f, 120.0f, -0.12f, 0.02f, 0.001f, -0.002f, {1.5f, -2.0f}, {0.25f, 3.0f}, {}};
    table.entries[1] = {165.0f, 165.0f, 158.0f, 122.0f, -0.3f, 0.08f, 0, 0, {}, {}, {}};
    table.count = 2;
    const auto file = folder / "zorvane_detector.zvd";
    ASSERT_TRUE(WriteLensTable(file, table));
    // Entry 0 is written key by key with tabs. Whole numbers such as 300 and 160 appear with no
    // decimal point, while 301.5 keeps its fraction.
    EXPECT_EQ(test::ReadText(file).substr(0, 20), "A=300\tB=301.5\tC=160\t");
    LensTable back;
    ASSERT_TRUE(ReadLensTable(file, back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(Fields(back.entries[0]), Fields(table.entries[0]));
    EXPECT_EQ(Fields(back.entries[1]), Fields(table.entries[1]));
}

TEST(LensTableFile, ARefinedLineKeepsItsMarkThroughTheFile) {
    test::TempFolder folder;
    LensTable table;
    table.entries[0] = {300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f, 0, 0, {}, {}, {}};
    table.entries[1] = {251.5f, 252.0f, 161.0f, 118.0f, -0.2f, 0.05f, 0, 0, {}, {}, {}};
    // Only entry 1 is marked refined, so the file must carry the mark on that line alone.
    table.refined[1] = true;
    table.count = 2;
    const auto file = folder / "zorvane_detector.zvd";
    ASSERT_TRUE(WriteLensTable(file, table));
    const std::string text = test::ReadText(file);
    // Entry 0 is not refined, so its line ends straight in a line break, right before entry 1
    // starts.
    EXPECT_NE(text.find("L=0\nA=251.5"), std::string::npos) << text;
    // The refined last line ends in a tab before its line break, which is the mark that
    // IsRefinedLine reads back.
    EXPECT_EQ(text.substr(text.size() - 5), "L=0\t\n");
    LensTable back;
    ASSERT_TRUE(ReadLensTable(file, back));
    ASSERT_EQ(back.count, 2);
    EXPECT_FALSE(IsRefinedLine(back, 0));
    EXPECT_TRUE(IsRefinedLine(back, 1));
    EXPECT_EQ(Fields(back.entries[1]), Fields(table.entries[1]));
}

TEST(LensSelection, RefusesIndexesOutsideTheCount) {
    LensTable table;
    ParseLensTable(Line(10) + Line(20) + Line(30), table);
    ASSERT_EQ(table.count, 3);
    // Indexes 3 to 5 lie at or past the count of three, and negatives lie below zero. Each is
    // refused, and the selection stays at the -1 that parsing set.
    for (int32_t refused : {3, 4, 5, -1, -2}) {
        EXPECT_FALSE(SelectLens(table, refused)) << refused;
        EXPECT_EQ(table.selected, -1);
        EXPECT_EQ(SelectedLens(table), nullptr);
    }
    EXPECT_TRUE(SelectLens(table, 2));
    EXPECT_EQ(table.selected, 2);
    ASSERT_NE(SelectedLens(table), nullptr);
    // Entry 2 was parsed from Line(30), so its first field, fx, is 30.
    EXPECT_EQ(SelectedLens(table)->fx, 30.0f);
    EXPECT_FALSE(SelectLens(table, 3));
    EXPECT_EQ(table.selected, 2) << "a refused selection keeps the previous one";
}

TEST(LensSelection, UnusableEntryIsSelectedButNotUsable) {
    LensTable table;
    // An empty text still yields one all-zero entry, so index 0 can be selected even though that
    // entry cannot be used.
    ParseLensTable("", table);
    EXPECT_TRUE(SelectLens(table, 0));
    ASSERT_NE(SelectedLens(table), nullptr);
    EXPECT_FALSE(IsUsableLens(*SelectedLens(table)));

    struct Case {
        LensRecord lens;
        bool usable;
    };
    // These cases show that a zero in any of fx, fy, cx or cy makes a lens unusable, while
    // negative fx and fy are still usable.
    for (const Case& c : {Case{{300, 300, 160, 120, 0, 0, 0, 0, {}, {}, {}}, true},
                          Case{{0, 300, 160, 120, 0, 0, 0, 0, {}, {}, {}}, false},
                          Case{{300, 0, 160, 120, 0, 0, 0, 0, {}, {}, {}}, false},
                          Case{{300, 300, 0, 120, 0, 0, 0, 0, {}, {}, {}}, false},
                          Case{{300, 300, 160, 0, 0, 0, 0, 0, {}, {}, {}}, false},
                          Case{{-300, -300, 160, 120, 0, 0, 0, 0, {}, {}, {}}, true}}) {
        EXPECT_EQ(IsUsableLens(c.lens), c.usable) << c.lens.fx << " " << c.lens.fy << " " << c.lens.cx;
    }
}

}  // namespace
}  // namespace zp
