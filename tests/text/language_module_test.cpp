/*
 * Drives LanguageModule's search for a language pack in a temporary folder. Each test checks which
 * pack is loaded, which code and id are left current, the active string table, and the exact bytes
 * of the search log. A module is built over the folder, a log path and a callback that collects
 * problem reports. LoadLanguage takes four query ids, logged in turn as user UI, system UI, user
 * default and system default; TryLanguage runs the attempts for one id, which may go on to related
 * ids. Packs are files named QVR-<code>.lang holding id = text lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "text/language_module.h"

namespace zp {
namespace {

class LanguageSearch : public ::testing::Test {
protected:
    // Each call makes a fresh module over the same folder and log file; the lambda captures this,
    // so problems reported by any module end up in reported.
    LanguageModule MakeModule() {
        return LanguageModule(folder.Path(), folder / "__language.txt",
                              [this](const std::string& message) { reported.push_back(message); });
    }
    // The default text gives a pack one valid line for id 20500, enough to tell a loaded pack from
    // the built-in table.
    void AddPack(const std::string& code, const std::string& text = "20500 = packed\n") {
        folder.Write("QVR-" + code + ".lang", text);
    }
    std::string Log() const { return folder.Read("__language.txt"); }

    test::TempFolder folder;
    std::vector<std::string> reported;
};

TEST_F(LanguageSearch, ChinesePrcLoadsItsPackOnTheExactAttempt) {
    AddPack("CHS");
    LanguageModule module = MakeModule();
    EXPECT_TRUE(module.LoadLanguage({0x0804, 0, 0, 0}));
    EXPECT_TRUE(module.HasPack());
    EXPECT_EQ(module.Code(), "CHS");
    EXPECT_EQ(module.FileName(), "QVR-CHS.lang");
    EXPECT_EQ(module.Strings().Text(20500), "packed");
    // A log line holds the query name, the id in lower-case hex without leading zeros, and the
    // code of each attempt; a single code means the first attempt succeeded and the search stopped
    // there.
    EXPECT_EQ(Log(), "\nGetUserUILanguage    \t\t0x804\tCHS\t");
}

TEST_F(LanguageSearch, ChinesePrcWithoutPackTriesNeutralThenTaiwan) {
    LanguageModule module = MakeModule();
    // SetCurrentId and TryLanguage run one id's attempts directly; after a failure CurrentId is
    // left at the last id tried and Code at that id's code.
    module.SetCurrentId(0x0804);
    EXPECT_FALSE(module.TryLanguage());
    EXPECT_EQ(module.CurrentId(), 0x0404);  // 0x0804, 0x0004, then 0x0404
    EXPECT_EQ(module.Code(), "CHT");

    // The whole search, with nothing else to try: the log's exact bytes.
    LanguageModule search = MakeModule();
    // A query whose id is 0 still gets its own log line reading 0x0, with no codes after it, since
    // 0 has none.
    EXPECT_FALSE(search.LoadLanguage({0x0804, 0, 0, 0}));
    EXPECT_FALSE(search.HasPack());
    EXPECT_EQ(Log(),
              "\nGetUserUILanguage    \t\t0x804\tCHS\tCHS\tCHT\t"
              "\nGetSystemUILanguage\t\t0x0\t"
              "\nGetUserDefaultLangID\t\t0x0\t"
              "\nGetSystemDefaultLangID\t\t0x0\t");
}

TEST_F(LanguageSearch, TaiwanPackIsFoundFromChinesePrc) {
    AddPack("CHT");
    LanguageModule module = MakeModule();
    // With only the CHT pack present, the third attempt for 0x0804 succeeds, which leaves
    // CurrentId at 0x0404.
    EXPECT_TRUE(module.LoadLanguage({0x0804, 0, 0, 0}));
    EXPECT_EQ(module.Code(), "CHT");
    EXPECT_EQ(module.CurrentId(), 0x0404);
}

TEST_F(LanguageSearch, UsEnglishAnswersAtOnceWithoutAPack) {
    AddPack("ENU");  // never looked at: English is built in
    LanguageModule module = MakeModule();
    // 0x0409 succeeds on the first query without reading any file. Code reads DEF, FileName is
    // empty, and the address check shows Strings is the built-in table itself; the second query,
    // 0x0407, is never logged.
    EXPECT_TRUE(module.LoadLanguage({0x0409, 0x0407, 0, 0}));
    EXPECT_FALSE(module.HasPack());
    EXPECT_EQ(module.FileName(), "");
    EXPECT_EQ(module.Code(), "DEF");
    EXPECT_EQ(Log(), "\nGetUserUILanguage    \t\t0x409\t");
    EXPECT_EQ(&module.Strings(), &BuiltinStringTable());
}

TEST_F(LanguageSearch, JapaneseWithoutSublanguageTriesDefaultSublanguageNext) {
    LanguageModule module = MakeModule();
    // With no JPN pack, the neutral 0x0011 fails and ends at 0x0411, its default-sublanguage form.
    module.SetCurrentId(0x0011);
    EXPECT_FALSE(module.TryLanguage());
    EXPECT_EQ(module.CurrentId(), 0x0411);

    AddPack("JPN");
    LanguageModule found = MakeModule();
    EXPECT_TRUE(found.LoadLanguage({0x0011, 0, 0, 0}));
    EXPECT_EQ(found.CurrentId(), 0x0011);  // the exact attempt already found it
    EXPECT_EQ(Log(), "\nGetUserUILanguage    \t\t0x11\tJPN\t");
}

TEST_F(LanguageSearch, FailedUserLanguageThenSystemEnglishKeepsTheFailedCode) {
    LanguageModule module = MakeModule();
    // German has no pack, so its three attempts all log DEU. The system UI query 0x0409 then
    // succeeds as built-in English, yet Code still reads DEU from the failed search while Strings
    // gives the English text.
    EXPECT_TRUE(module.LoadLanguage({0x0407, 0x0409, 0x0407, 0x0407}));
    EXPECT_FALSE(module.HasPack());
    EXPECT_EQ(module.Code(), "DEU");
    EXPECT_EQ(module.Strings().Text(20500), "Option setting");
    EXPECT_EQ(Log(),
              "\nGetUserUILanguage    \t\t0x407\tDEU\tDEU\tDEU\t"
              "\nGetSystemUILanguage\t\t0x409\t");
}

TEST_F(LanguageSearch, DefaultPackIsTheLastResort) {
    AddPack("DEF", "20500 = default pack\n");
    LanguageModule module = MakeModule();
    // Korean and the three empty queries all fail, so the DEF pack is loaded last and its text
    // replaces the built-in one for 20500.
    EXPECT_TRUE(module.LoadLanguage({0x0412, 0, 0, 0}));
    EXPECT_EQ(module.Code(), "DEF");
    EXPECT_EQ(module.Strings().Text(20500), "default pack");
    // The id last tried (0x0412, 0x0012 and 0x0412 again were tried for Korean,
    // then each empty query sets 0).
    EXPECT_EQ(Log(),
              "\nGetUserUILanguage    \t\t0x412\tKOR\tKOR\tKOR\t"
              "\nGetSystemUILanguage\t\t0x0\t"
              "\nGetUserDefaultLangID\t\t0x0\t"
              "\nGetSystemDefaultLangID\t\t0x0\t"
              "\nUse Default Language\t0x0\t");
}

TEST_F(LanguageSearch, BadPackIsRefusedWithFileAndLineAndTheSearchGoesOn) {
    AddPack("DEU", "# German\n20500 = Optionen\n20501 Nicht mehr fragen\n");
    LanguageModule module = MakeModule();
    EXPECT_TRUE(module.LoadLanguage({0x0407, 0x0409, 0, 0}));
    EXPECT_FALSE(module.HasPack());
    EXPECT_EQ(module.Strings().Text(20500), "Option setting");
    ASSERT_EQ(module.Problems().size(), 1U);  // tried three times, told once
    EXPECT_NE(module.Problems()[0].find("QVR-DEU.lang, line 3"), std::string::npos)
        << module.Problems()[0];
    EXPECT_EQ(reported, module.Problems());
}

TEST_F(LanguageSearch, PackOverlaysTheBuiltInTable) {
    AddPack("FRA", "20500 = Options\n");
    LanguageModule module = MakeModule();
    ASSERT_TRUE(module.LoadLanguage({0x040C, 0, 0, 0}));
    // Ids the pack lacks fall through to the built-in text, and FreeLanguage drops the pack's
    // texts again.
    EXPECT_EQ(module.Strings().Text(20500), "Options");
    EXPECT_EQ(module.Strings().Text(20501), "Do not ask me");  // not in the pack
    module.FreeLanguage();
    EXPECT_EQ(module.Strings().Text(20500), "Option setting");
}

TEST_F(LanguageSearch, UnwritableLogOnlyDisablesTheLog) {
    AddPack("DEU");
    // The log's folder does not exist, so no log can be written; this module is also built without
    // a report callback, and the pack still loads.
    LanguageModule module(folder.Path(), folder / "missing" / "__language.txt");
    EXPECT_TRUE(module.LoadLanguage({0x0407, 0, 0, 0}));
    EXPECT_TRUE(module.HasPack());
}

TEST(ActiveStringTable, StartsBuiltInAndTakesTheLoadedTable) {
    // ActiveStringTable returns one shared table, and SetActiveStringTable replaces its contents,
    // so a reference taken earlier sees the change. The built-in contents are put back at the end,
    // since other tests read the same table.
    const StringTable& active = ActiveStringTable();
    EXPECT_EQ(active.Text(20500), "Option setting");
    StringTable german = BuiltinStringTable();
    german.Set(20500, "Optionen");
    SetActiveStringTable(german);
    EXPECT_EQ(&ActiveStringTable(), &active);  // the same table, new contents
    EXPECT_EQ(active.Text(20500), "Optionen");
    SetActiveStringTable(BuiltinStringTable());
}

}  // namespace
}  // namespace zp
