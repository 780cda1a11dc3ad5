// Language ids in the classic 16-bit form (primary language in the low 10 bits, sublanguage in
// the high 6) and where they come from on a POSIX desktop: the user's and the system's locale
// settings, mapped through a fixed table. The table also gives each id its three-letter code,
// which names the language pack ("QVR-DEU.lang").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zp {

using LanguageId = std::uint16_t;

// US English: the language of the built-in string table.
inline constexpr LanguageId kBuiltinLanguageId = 0x0409;

constexpr LanguageId PrimaryLanguage(LanguageId id) { return static_cast<LanguageId>(id & 0x3FF); }
constexpr int SubLanguage(LanguageId id) { return id >> 10; }

// One row of the mapping table. A row with an empty territory is the language-neutral id (its
// sublanguage is 0). For a language, the first row with a territory is its default country.
struct LanguageRow {
    const char* language;   // ISO 639-1, lower case ("de")
    const char* territory;  // ISO 3166-1, upper case ("DE"); "" for the neutral row
    LanguageId id;
    const char* code;       // three-letter code ("DEU")
};

std::span<const LanguageRow> LanguageTable();

// The id of a locale name such as "de_DE.UTF-8@euro", "pt_BR" or "de". A known language with an
// unknown territory gets its default country; "C", "POSIX", empty or unknown names give 0.
LanguageId LanguageIdFromLocale(std::string_view locale);

// The three-letter code of an id (exact row first, then the neutral row of its primary language
// when the id is a neutral or a default-sublanguage id); nullopt when the table does not know it.
std::optional<std::string> LanguageCodeOf(LanguageId id);

// The locale settings the four language queries read.
struct LocaleSettings {
    // The process environment.
    std::string language;    // LANGUAGE: a colon-separated priority list ("de:en")
    std::string lcAll;       // LC_ALL
    std::string lcMessages;  // LC_MESSAGES
    std::string lcCtype;     // LC_CTYPE
    std::string lang;        // LANG
    // The system's defaults (/etc/locale.conf, else /etc/default/locale).
    std::string systemMessages;  // LC_MESSAGES of the system file
    std::string systemLang;      // LANG of the system file
};

// The four queries of the language search, in search order.
struct LanguageQueries {
    LanguageId userUi = 0;         // the user's interface language
    LanguageId systemUi = 0;       // the system's interface language
    LanguageId userDefault = 0;    // the user's locale (formats)
    LanguageId systemDefault = 0;  // the system's locale
};

// user UI: the first entry of LANGUAGE (unless messages run in the "C" locale, where gettext
//          ignores it too), else LC_ALL, LC_MESSAGES, LANG;
// system UI: the system file's LC_MESSAGES, else its LANG;
// user default: LC_ALL, LC_CTYPE, LANG;  system default: the system file's LANG.
LanguageQueries LanguageQueriesFrom(const LocaleSettings& settings);

// Reads the environment and the first system locale file that exists.
LocaleSettings ReadLocaleSettings();

// The value of KEY=value (optionally quoted) in the text of a locale file; empty when absent.
std::string LocaleFileValue(std::string_view fileText, std::string_view key);

}  // namespace zp
