/*
 * Checks three mappings: POSIX locale names to numeric language ids, ids to three-letter pack
 * codes, and locale settings to the four language queries. The locale cases cover full
 * language_country names with encoding or modifier suffixes, a known language alone or with an
 * unknown country, and names that must give 0. A consistency test walks every LanguageTable row.
 * The last test pulls single KEY=value entries out of locale-file text.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/language_ids.h"

namespace zp {
namespace {

// One expectation: a locale string and the id it must map to, where 0 means no mapping.
struct LocaleCase {
    const char* locale;
    LanguageId id;
};

TEST(LanguageIds, LocaleNamesMapToClassicIds) {
    // de_BE maps like bare de to 0x0407 rather than to 0, en-us gives the same id as en_US, and
    // de1_DE gives 0 although its country part is DE.
    const LocaleCase cases[] = {
        {"en_US.UTF-8", 0x0409}, {"de_DE.UTF-8", 0x0407}, {"fr_FR", 0x040C},
        {"es_ES.UTF-8", 0x0C0A}, {"it_IT", 0x0410},       {"ja_JP.eucJP", 0x0411},
        {"ko_KR.UTF-8", 0x0412}, {"zh_CN.UTF-8", 0x0804}, {"zh_TW.Big5", 0x0404},
        {"pt_BR", 0x0416},       {"ru_RU.KOI8-R", 0x0419}, {"nl_NL@euro", 0x0413},
        {"en_GB", 0x0809},       {"de_AT", 0x0C07},       {"pt_PT", 0x0816},
        // A known language with an unknown country, or none: its default country.
        {"de_BE", 0x0407},       {"de", 0x0407},          {"zh", 0x0804},
        {"pt", 0x0416},          {"es", 0x0C0A},          {"en-us", 0x0409},
        // Nothing to map.
        {"C", 0},                {"POSIX", 0},            {"C.UTF-8", 0},
        {"", 0},                 {"xx_YY", 0},            {"de1_DE", 0},
    };
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id) << c.locale;
    }
}

struct CodeCase {
    LanguageId id;
    const char* code;
};

TEST(LanguageIds, IdsHaveTheirThreeLetterCodes) {
    const CodeCase cases[] = {
        {0x0409, "ENU"}, {0x0407, "DEU"}, {0x040C, "FRA"}, {0x0C0A, "ESN"}, {0x0410, "ITA"},
        {0x0411, "JPN"}, {0x0412, "KOR"}, {0x0804, "CHS"}, {0x0404, "CHT"}, {0x0416, "PTB"},
        {0x0419, "RUS"}, {0x0413, "NLD"},
        // The primary-language (neutral) ids the search falls back to.
        {0x0009, "ENU"}, {0x0007, "DEU"}, {0x000C, "FRA"}, {0x000A, "ESN"}, {0x0010, "ITA"},
        {0x0011, "JPN"}, {0x0012, "KOR"}, {0x0004, "CHS"}, {0x0016, "PTB"}, {0x0019, "RUS"},
        {0x0013, "NLD"},
        // Default-sublanguage forms that are not the default country.
        {0x040A, "ESP"},
    };
    for (const CodeCase& c : cases) {
        const auto code = LanguageCodeOf(c.id);
        // ASSERT ends the test before *code could read an empty optional.
        ASSERT_TRUE(code.has_value()) << std::hex << c.id;
        EXPECT_EQ(*code, c.code) << std::hex << c.id;
    }
    // Both 0 and an id missing from the table give no code at all, not a fallback code.
    EXPECT_FALSE(LanguageCodeOf(0).has_value());
    EXPECT_FALSE(LanguageCodeOf(0x7FFF).has_value());
}

TEST(LanguageIds, EveryRowIsConsistent) {
    for (const LanguageRow& row : LanguageTable()) {
        // An empty territory marks a neutral row, and the check ties this to SubLanguage(row.id)
        // being 0 in both directions: a neutral row with a sublanguage fails, and so does a
        // country row without one.
        const bool neutral = row.territory[0] == '\0';
        EXPECT_EQ(SubLanguage(row.id) == 0, neutral) << row.language << "_" << row.territory;
        EXPECT_EQ(std::string(row.code).size(), 3U);
    }
}

TEST(LanguageIds, QueriesReadTheUsualVariables) {
    LocaleSettings settings;
    settings.language = "de:en";
    settings.lang = "fr_FR.UTF-8";
    settings.systemLang = "ja_JP.UTF-8";
    settings.systemMessages = "ko_KR.UTF-8";
    LanguageQueries queries = LanguageQueriesFrom(settings);
    // LANGUAGE is a colon list and userUi takes its first entry, de. systemUi comes from
    // systemMessages, userDefault from lang and systemDefault from systemLang.
    EXPECT_EQ(queries.userUi, 0x0407);
    EXPECT_EQ(queries.systemUi, 0x0412);
    EXPECT_EQ(queries.userDefault, 0x040C);
    EXPECT_EQ(queries.systemDefault, 0x0411);

    // LC_ALL wins over LANG; LC_MESSAGES over LANG for the interface.
    settings = {};
    settings.lcAll = "ru_RU.UTF-8";
    settings.lcMessages = "it_IT.UTF-8";
    settings.lang = "fr_FR.UTF-8";
    queries = LanguageQueriesFrom(settings);
    EXPECT_EQ(queries.userUi, 0x0419);
    EXPECT_EQ(queries.userDefault, 0x0419);
    settings.lcAll.clear();
    // With LC_ALL cleared, userUi comes from LC_MESSAGES (it_IT, 0x0410) and userDefault falls
    // back to LANG (fr_FR, 0x040C).
    queries = LanguageQueriesFrom(settings);
    EXPECT_EQ(queries.userUi, 0x0410);
    EXPECT_EQ(queries.userDefault, 0x040C);

    // In the "C" locale gettext ignores LANGUAGE, and so do we.
    settings = {};
    settings.language = "de";
    settings.lang = "C";
    EXPECT_EQ(LanguageQueriesFrom(settings).userUi, 0);
}

TEST(LanguageIds, LocaleFileValues) {
    const std::string text =
        "# system locale\nLANG=\"de_DE.UTF-8\"\n  LC_MESSAGES='en_US.UTF-8'\r\nexport LANGUAGE=de\n"
        "LANGX=zz\n";
    // Both quote styles are stripped, and leading spaces, a CR before the line break and an export
    // prefix are tolerated. The comment line is skipped, and LANGX does not match LANG, so keys
    // compare whole; an absent key gives an empty string.
    EXPECT_EQ(LocaleFileValue(text, "LANG"), "de_DE.UTF-8");
    EXPECT_EQ(LocaleFileValue(text, "LC_MESSAGES"), "en_US.UTF-8");
    EXPECT_EQ(LocaleFileValue(text, "LANGUAGE"), "de");
    EXPECT_EQ(LocaleFileValue(text, "LC_ALL"), "");
}

}  // namespace
}  // namespace zp
