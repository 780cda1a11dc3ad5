/*
 * Checks the program's built-in message table and the helpers under it: each listed id has text, a
 * few texts match word for word, no entry is longer than kStringLimit characters, and
 * CutToCharacters cuts by UTF-8 characters rather than bytes. A plain StringTable starts empty,
 * and Set cuts text that is too long.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/string_table.h"

namespace zp {
namespace {

// Only checks that each id has some text, not which text. An id the program asks for but the table
// lacks shows up here by its number.
TEST(BuiltinStringTable, HoldsEveryIdTheProgramUses) {
    const int ids[] = {
        9001,  9002,  9003,  9004,  9005,  9006,  9007,  9008,  9009,  10000, 10001, 10002,
        10003, 10004, 10005, 10010, 10011, 10012, 10013, 10014, 10016, 10017, 10018, 10020,
        10021, 10022, 10023, 10024, 10026, 10027, 10030, 10040, 10041, 10042, 10050, 10060,
        20000, 20001, 20002, 20003, 20004, 20005, 20006, 20007, 20008, 20010, 20101, 20102,
        20103, 20104, 20105, 20200, 20201, 20202, 20203, 20204, 20205, 20206, 20207, 20208,
        20209, 20210, 20300, 20301, 20302, 20303, 20305, 20306, 20307, 20308, 20400, 20401, 20402,
        20403, 20404, 20406, 20407, 20408, 20409, 20410, 20500, 20501, 20502, 20503, 20504,
        20505, 20600, 20700, 20702, 20703, 20704, 20800, 20801, 20901, 20902, 20903};
    const StringTable& table = BuiltinStringTable();
    for (int id : ids) {
        // Streaming the id into the failure names the id that has no text.
        EXPECT_FALSE(table.Text(id).empty()) << id;
    }
}

// The texts are compared byte for byte, so editing the table's wording, spacing or line breaks
// breaks this test.
TEST(BuiltinStringTable, QuotesTheFixedTextsExactly) {
    const StringTable& table = BuiltinStringTable();
    EXPECT_EQ(table.Text(9001), "OK");
    EXPECT_EQ(table.Text(9002), "Cancel");
    EXPECT_EQ(table.Text(9007), "Yes");
    EXPECT_EQ(table.Text(9008), "No");
    EXPECT_EQ(table.Text(10011),
              "Sensor not found.\nPlease check whether sensor connects to USB port.\nOr replug-in.");
    EXPECT_EQ(table.Text(10050), "Application will exit now.");
    EXPECT_EQ(table.Text(10060), "Close %s now?");
    EXPECT_EQ(table.Text(20302),
              "Input finished, but some dots are not detected.\nPress [Yes] redo input.\n"
              "Press [Nol] Finish manual alignment.");
    // Pins every tab, the blank line and all five %s placeholders in their order.
    EXPECT_EQ(table.Text(20400),
              "Accuracy:\t%s\n\nLost corners:\t\t%s\nBad corners:\t\t%s\nMax error:\t\t%s\n"
              "Ave error\t\t%s");
    EXPECT_EQ(table.Text(20102), "Alignment Failed");
}

TEST(BuiltinStringTable, LosingCornersSentenceStandsOnce) {
    const std::string text = BuiltinStringTable().Text(10020);
    const std::string sentence = "Losing too many corners.";
    ASSERT_EQ(text.find(sentence), 0U);
    // Searching from index 1 finds any second copy of the sentence, even one right after the
    // first.
    EXPECT_EQ(text.find(sentence, 1), std::string::npos);
    EXPECT_NE(text.find("3.Press Ctrl + M to go to manual alignment mode."), std::string::npos);
}

TEST(BuiltinStringTable, EveryTextFitsTheLimit) {
    for (const auto& [id, text] : BuiltinStringTable().Entries()) {
        // A text that comes back unchanged from a cut at kStringLimit holds no more than
        // kStringLimit characters.
        EXPECT_EQ(CutToCharacters(text, kStringLimit), text) << id;
    }
}

TEST(StringTable, MissingIdIsEmptyAndLongTextIsCut) {
    StringTable table;
    EXPECT_EQ(table.Text(12345), "");
    EXPECT_FALSE(table.Has(12345));
    // ASCII letters are one byte each, so after the cut the byte size equals kStringLimit.
    table.Set(1, std::string(300, 'a'));
    EXPECT_EQ(table.Text(1).size(), kStringLimit);
}

TEST(CutToCharacters, CountsCharactersNotBytes) {
    // "äöü" is six bytes, three characters: a cut never splits a character.
    EXPECT_EQ(CutToCharacters("äöüx", 3), "äöü");
    // A limit of 2 keeps two characters, which is four bytes.
    EXPECT_EQ(CutToCharacters("äöü", 2), "äö");
    EXPECT_EQ(CutToCharacters("ab", 5), "ab");
    // A limit longer than the text returns it whole. A limit of 0 returns the empty string.
    EXPECT_EQ(CutToCharacters("ab", 0), "");
}

}  // namespace
}  // namespace zp
