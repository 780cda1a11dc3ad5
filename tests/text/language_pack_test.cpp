/*
 * Tests the language pack format. ParseLanguagePack turns text of id = text lines into a
 * StringTable, or refuses the whole pack with an error naming file and line.
 * FormatLanguagePackLine writes lines that parse back to the same text, and ReadLanguagePack reads
 * a file from disk. The last two tests read the packs under resources/lang in the source tree
 * named by ZP_SOURCE_DIR: the German pack must keep each text's printf conversions, and every
 * shipped pack must hold each built-in and menu id and fit the accuracy grades in their field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "text/language_pack.h"

namespace zp {
namespace {

TEST(LanguagePack, ReadsIdsTextsCommentsAndEscapes) {
    // Comment lines, indented or not, and blank lines are skipped, and a CR before the line break
    // is dropped. Spaces around the id, the '=' and the text are trimmed, and the escape
    // backslash-s keeps a space the trim would remove. Only the first '=' splits, so 20503 keeps
    // its second one. An empty text is stored and counted among the seven, and the last line needs
    // no line break.
    const std::string text =
        "\xEF\xBB\xBF# comment\r\n"
        "\n"
        "   # indented comment\n"
        "9001 = OK\r\n"
        "20400=Genauigkeit:\\t%s\\n\\nEnde\n"
        "  20501   =   Nicht mehr fragen   \n"
        "20502 = \\sleading and trailing\\s\n"
        "20503 = back\\\\slash = equals\n"
        "20504 =\n"
        "20505 = Größe 日本";  // no final line break
    const LanguagePack pack = ParseLanguagePack(text, "QVR-TST.lang");
    ASSERT_TRUE(pack.ok) << pack.error;
    EXPECT_EQ(pack.strings.Size(), 7U);
    EXPECT_EQ(pack.strings.Text(9001), "OK");
    EXPECT_EQ(pack.strings.Text(20400), "Genauigkeit:\t%s\n\nEnde");
    EXPECT_EQ(pack.strings.Text(20501), "Nicht mehr fragen");
    EXPECT_EQ(pack.strings.Text(20502), " leading and trailing ");
    EXPECT_EQ(pack.strings.Text(20503), "back\\slash = equals");
    EXPECT_TRUE(pack.strings.Has(20504));
    EXPECT_EQ(pack.strings.Text(20504), "");
    EXPECT_EQ(pack.strings.Text(20505), "Größe 日本");
}

// One refused text: the line the error must name and a phrase the error must contain.
struct BadLine {
    const char* text;
    int line;
    const char* says;
};

TEST(LanguagePack, BadLinesNameFileAndLine) {
    const BadLine cases[] = {
        {"9001 = OK\nno equals sign\n", 2, "no '='"},
        {"abc = text\n", 1, "not a decimal number"},
        {"12x = text\n", 1, "not a decimal number"},
        {" = text\n", 1, "not a decimal number"},
        {"-5 = text\n", 1, "outside 1 ... 65535"},
        {"0 = text\n", 1, "outside 1 ... 65535"},
        {"70000 = text\n", 1, "outside 1 ... 65535"},
        {"99999999999999999999 = text\n", 1, "not a decimal number"},
        {"1 = a\n# c\n1 = b\n", 3, "second time"},
        {"1 = bad \\q escape\n", 1, "unknown escape \\q"},
        {"1 = ends with \\\n", 1, "lone backslash"},
        {"1 = ok\n2 = \xC3\x28\n", 2, "not valid UTF-8"},
        {"1 = \xED\xA0\x80 surrogate\n", 1, "not valid UTF-8"},
        {"1 = \xC0\xAF overlong\n", 1, "not valid UTF-8"},
        {"1 = bell\x07\n", 1, "control character"},
    };
    for (const BadLine& c : cases) {
        const LanguagePack pack = ParseLanguagePack(c.text, "QVR-XYZ.lang");
        EXPECT_FALSE(pack.ok) << c.text;
        EXPECT_EQ(pack.strings.Size(), 0U) << c.text;  // nothing of a refused pack is kept
        const std::string where = "QVR-XYZ.lang, line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(pack.error.rfind(where, 0), 0U) << pack.error;
        EXPECT_NE(pack.error.find(c.says), std::string::npos) << pack.error;
    }
}

TEST(LanguagePack, FormattedLinesReadBack) {
    // Each text needs escaping or looks like syntax: edge spaces, a tab, a line break, a
    // backslash, an empty text, a lone '=' and a leading '#'. Ids count up from 100 in both loops,
    // so each read-back text is matched to its own id.
    const std::vector<std::string> texts = {
        "plain", " edge spaces ", "tab\there", "two\nlines", "back\\slash", "", "=", "# not a comment",
        "Größe",
    };
    std::string file;
    int id = 100;
    for (const std::string& text : texts) file += FormatLanguagePackLine(id++, text) + "\n";
    const LanguagePack pack = ParseLanguagePack(file, "QVR-RT.lang");
    ASSERT_TRUE(pack.ok) << pack.error;
    id = 100;
    for (const std::string& text : texts) EXPECT_EQ(pack.strings.Text(id++), text);
}

TEST(LanguagePack, FilesMissingOrUnreadable) {
    test::TempFolder folder;
    // A missing file is not reported: ok is false and the error is empty, unlike the directory
    // case below, whose error names the path.
    const LanguagePack missing = ReadLanguagePack(folder / "QVR-DEU.lang");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.empty());

    std::filesystem::create_directory(folder / "QVR-DIR.lang");
    const LanguagePack directory = ReadLanguagePack(folder / "QVR-DIR.lang");
    EXPECT_FALSE(directory.ok);
    EXPECT_NE(directory.error.find("QVR-DIR.lang"), std::string::npos);

    folder.Write("QVR-OK.lang", "20500 = Optionen\n");
    const LanguagePack good = ReadLanguagePack(folder / "QVR-OK.lang");
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(good.strings.Text(20500), "Optionen");
    EXPECT_EQ(LanguagePackFileName("DEU"), "QVR-DEU.lang");
}

// The printf conversions of a text, in order ("%s", "%2d", "%%", ...): a translation must keep them.
std::vector<std::string> Conversions(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t end = i + 1;
        // Flags, width and precision are skipped; for "%-5.2f" end moves past -5.2 and stops on f.
        while (end < text.size() && std::string_view("-+ #0123456789.").find(text[end]) != std::string_view::npos) {
            ++end;
        }
        if (end < text.size()) ++end;  // the conversion letter (or the second %)
        found.push_back(text.substr(i, end - i));
        // The loop's ++i then resumes just past the conversion, so the second % of "%%" does not
        // start another one; a % at the very end of the text is kept as "%".
        i = end - 1;
    }
    return found;
}

TEST(GermanPack, CoversEveryBuiltInStringWithTheSamePlaceholders) {
    // The test fails rather than skips when the run does not set this variable.
    const char* source = std::getenv("ZP_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const LanguagePack pack =
        ReadLanguagePack(std::filesystem::path(source) / "resources" / "lang" / "QVR-DEU.lang");
    ASSERT_TRUE(pack.ok) << pack.error;
    // Each built-in id must be present, with non-empty text and the same conversions in the same
    // order; for example, an English text with %s then %d needs a German text with %s then %d.
    for (const auto& [id, english] : BuiltinStringTable().Entries()) {
        ASSERT_TRUE(pack.strings.Has(id)) << "missing id " << id;
        EXPECT_EQ(Conversions(pack.strings.Text(id)), Conversions(english)) << "id " << id;
        EXPECT_FALSE(pack.strings.Text(id).empty()) << "id " << id;
    }
    // The menu items of the tray and main menus, by command id.
    for (int command = 40001; command <= 40016; ++command) {
        if (command == 40009) continue;  // no such item
        EXPECT_TRUE(pack.strings.Has(command)) << command;
    }
    EXPECT_EQ(pack.strings.Text(20500), "Optionen");
}

}  // namespace
}  // namespace zp

namespace zp {
namespace {

// Every pack the program ships: each built-in text, each menu title and each menu item of the
// main and tray menus, so that nothing of the interface stays English in that language.
TEST(ShippedPacks, CarryEveryTextMenuTitleAndMenuItem) {
    const char* source = std::getenv("ZP_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // Menu titles 21300 to 21303 and the menu items, 40009 left out as in the German test and
    // 40020 and 40021 added.
    const int menuIds[] = {21300, 21301, 21302, 21303,                                    // titles
                           40001, 40002, 40003, 40004, 40005, 40006, 40007, 40008, 40010,  // items
                           40011, 40012, 40013, 40014, 40015, 40016, 40020, 40021};
    // Counting the .lang files makes the test fail when the folder holds none, where the loop
    // alone would pass.
    int packs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "resources" / "lang")) {
        if (entry.path().extension() != ".lang") continue;
        ++packs;
        const LanguagePack pack = ReadLanguagePack(entry.path());
        // ASSERT stops the whole test at the first pack that does not parse.
        ASSERT_TRUE(pack.ok) << pack.error;
        const std::string name = entry.path().filename().string();
        for (const auto& [id, english] : BuiltinStringTable().Entries()) {
            EXPECT_TRUE(pack.strings.Has(id)) << name << " lacks id " << id;
        }
        for (int id : menuIds) EXPECT_TRUE(pack.strings.Has(id)) << name << " lacks id " << id;
        // The accuracy grades fill a state field of 19 characters; a longer one would be cut.
        for (int id = 20101; id <= 20105; ++id) {
            const std::string text = pack.strings.Text(id);
            // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are
            // skipped, so "Größe" is 7 bytes but 5 characters.
            const auto characters = std::count_if(text.begin(), text.end(),
                                                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
            EXPECT_LE(characters, 19) << name << " id " << id << " \"" << text << "\"";
        }
    }
    EXPECT_GE(packs, 1);
}

}  // namespace
}  // namespace zp
