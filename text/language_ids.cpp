/*
 * Maps POSIX locale names to 16-bit language ids through the fixed kRows table, and gathers the
 * locale settings that feed the four language queries. ReadLocaleSettings reads the environment
 * and the first non-empty system locale file. LanguageQueriesFrom picks which setting each query
 * uses, and LanguageIdFromLocale turns each picked name into an id by scanning kRows.
 * LanguageCodeOf scans the same table from id to three-letter code. Both lookups take the first
 * matching row, so row order decides the result.
 */
#include "text/language_ids.h"

#include <cstdio>
#include <cstdlib>

namespace zp {
namespace {

// Neutral row first, then the default country, then the other countries. The ids and codes are
// the classic ones, so existing pack names ("QVR-CHS", "QVR-PTB") keep working.
constexpr LanguageRow kRows[] = {
    {"en", "", 0x0009, "ENU"},   {"en", "US", 0x0409, "ENU"}, {"en", "GB", 0x0809, "ENG"},
    {"en", "AU", 0x0C09, "ENA"}, {"en", "CA", 0x1009, "ENC"}, {"en", "NZ", 0x1409, "ENZ"},
    {"en", "IE", 0x1809, "ENI"}, {"en", "ZA", 0x1C09, "ENS"}, {"en", "IN", 0x4009, "ENN"},

    {"de", "", 0x0007, "DEU"},   {"de", "DE", 0x0407, "DEU"}, {"de", "CH", 0x0807, "DES"},
    {"de", "AT", 0x0C07, "DEA"}, {"de", "LU", 0x1007, "DEL"}, {"de", "LI", 0x1407, "DEC"},

    {"fr", "", 0x000C, "FRA"},   {"fr", "FR", 0x040C, "FRA"}, {"fr", "BE", 0x080C, "FRB"},
    {"fr", "CA", 0x0C0C, "FRC"}, {"fr", "CH", 0x100C, "FRS"}, {"fr", "LU", 0x140C, "FRL"},

    // Spain's default is the modern sort (ESN); the traditional sort (ESP) keeps its own id.
    {"es", "", 0x000A, "ESN"},   {"es", "ES", 0x0C0A, "ESN"}, {"es", "ES", 0x040A, "ESP"},
    {"es", "MX", 0x080A, "ESM"}, {"es", "AR", 0x2C0A, "ESS"}, {"es", "CO", 0x240A, "ESO"},
    {"es", "CL", 0x340A, "ESL"}, {"es", "US", 0x540A, "EST"},

    {"it", "", 0x0010, "ITA"},   {"it", "IT", 0x0410, "ITA"}, {"it", "CH", 0x0810, "ITS"},
    {"ja", "", 0x0011, "JPN"},   {"ja", "JP", 0x0411, "JPN"},
    {"ko", "", 0x0012, "KOR"},   {"ko", "KR", 0x0412, "KOR"},

    // Chinese: the neutral id is Simplified; Taiwan holds the default sublanguage.
    {"zh", "", 0x0004, "CHS"},   {"zh", "CN", 0x0804, "CHS"}, {"zh", "TW", 0x0404, "CHT"},
    {"zh", "HK", 0x0C04, "ZHH"}, {"zh", "SG", 0x1004, "ZHI"}, {"zh", "MO", 0x1404, "ZHM"},

    {"pt", "", 0x0016, "PTB"},   {"pt", "BR", 0x0416, "PTB"}, {"pt", "PT", 0x0816, "PTG"},
    {"ru", "", 0x0019, "RUS"},   {"ru", "RU", 0x0419, "RUS"},
    {"nl", "", 0x0013, "NLD"},   {"nl", "NL", 0x0413, "NLD"}, {"nl", "BE", 0x0813, "NLB"},

    {"pl", "", 0x0015, "PLK"},   {"pl", "PL", 0x0415, "PLK"},
    {"cs", "", 0x0005, "CSY"},   {"cs", "CZ", 0x0405, "CSY"},
    {"sk", "", 0x001B, "SKY"},   {"sk", "SK", 0x041B, "SKY"},
    {"hu", "", 0x000E, "HUN"},   {"hu", "HU", 0x040E, "HUN"},
    {"ro", "", 0x0018, "ROM"},   {"ro", "RO", 0x0418, "ROM"},
    {"bg", "", 0x0002, "BGR"},   {"bg", "BG", 0x0402, "BGR"},
    {"hr", "", 0x001A, "HRV"},   {"hr", "HR", 0x041A, "HRV"},
    {"el", "", 0x0008, "ELL"},   {"el", "GR", 0x0408, "ELL"},
    {"tr", "", 0x001F, "TRK"},   {"tr", "TR", 0x041F, "TRK"},
    {"uk", "", 0x0022, "UKR"},   {"uk", "UA", 0x0422, "UKR"},
    {"sv", "", 0x001D, "SVE"},   {"sv", "SE", 0x041D, "SVE"},
    {"da", "", 0x0006, "DAN"},   {"da", "DK", 0x0406, "DAN"},
    {"fi", "", 0x000B, "FIN"},   {"fi", "FI", 0x040B, "FIN"},
    {"nb", "", 0x0014, "NOR"},   {"nb", "NO", 0x0414, "NOR"},
    {"nn", "NO", 0x0814, "NON"}, {"no", "NO", 0x0414, "NOR"},
    {"ar", "", 0x0001, "ARA"},   {"ar", "SA", 0x0401, "ARA"}, {"ar", "EG", 0x0C01, "ARE"},
    {"he", "", 0x000D, "HEB"},   {"he", "IL", 0x040D, "HEB"},
    {"th", "", 0x001E, "THA"},   {"th", "TH", 0x041E, "THA"},
    {"vi", "", 0x002A, "VIT"},   {"vi", "VN", 0x042A, "VIT"},
    {"id", "", 0x0021, "IND"},   {"id", "ID", 0x0421, "IND"},
};

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Lower and Upper fold ASCII letters only and ignore the C locale, so locale names fold the same
// way whatever locale the process runs in.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An unset variable and one set to the empty string both give "", and callers treat both as
// absent.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Every pointer must be non-null. The result is the first non-empty value, or "" when all are
// empty.
std::string FirstNonEmpty(std::initializer_list<const std::string*> values) {
    for (const std::string* value : values) {
        if (!value->empty()) return *value;
    }
    return {};
}

bool IsPlainCLocale(std::string_view locale) {
    // Only the part before any codeset or modifier counts, so "C.UTF-8" and "POSIX@x" are plain.
    // An empty name also counts as plain.
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

// A file that is missing or cannot be opened gives "", the same as an empty file.
std::string ReadWholeFile(const char* path) {
    std::string text;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

}  // namespace

std::span<const LanguageRow> LanguageTable() { return kRows; }

LanguageId LanguageIdFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    // Both "_" and "-" end the language part, so "pt-BR" is read like "pt_BR".
    const auto underscore = base.find_first_of("_-");
    const std::string_view languagePart = base.substr(0, underscore);
    const std::string_view territoryPart =
        underscore == std::string_view::npos ? std::string_view() : base.substr(underscore + 1);
    // "C", "POSIX" and "" fail this length check and give 0. Three-letter languages pass the
    // check, but no row has one.
    if (languagePart.size() < 2 || languagePart.size() > 3) return 0;
    std::string language;
    for (char c : languagePart) {
        if (!IsAsciiAlpha(c)) return 0;
        language += Lower(c);
    }
    std::string territory;
    // The territory is not validated, so "de_XX" simply matches no row and takes the fallback.
    for (char c : territoryPart) territory += Upper(c);

    const LanguageRow* fallback = nullptr;
    // Neutral rows are skipped. "de" with no territory therefore falls back to the first "de" row
    // that has a territory (0x0407), while "de_AT" matches 0x0C07 exactly. Because rows are
    // scanned in order, "es_ES" gets 0x0C0A, the first of its two rows.
    for (const LanguageRow& row : kRows) {
        if (language != row.language || row.territory[0] == '\0') continue;
        if (territory == row.territory) return row.id;
        if (fallback == nullptr) fallback = &row;
    }
    return fallback == nullptr ? 0 : fallback->id;
}

// Only exact ids match, and the first row with the id gives the code, so 0x0414 gives "NOR" from
// the "nb" row. An id with no row gives nullopt.
std::optional<std::string> LanguageCodeOf(LanguageId id) {
    for (const LanguageRow& row : kRows) {
        if (row.id == id) return std::string(row.code);
    }
    return std::nullopt;
}

LanguageQueries LanguageQueriesFrom(const LocaleSettings& s) {
    LanguageQueries queries;
    // LC_ALL beats LC_MESSAGES, which beats LANG.
    const std::string messages = FirstNonEmpty({&s.lcAll, &s.lcMessages, &s.lang});
    std::string userUi = messages;
    // LANGUAGE counts only when the messages locale is set and not plain C. With LANGUAGE="de:en"
    // and LANG="en_US.UTF-8" the user UI is "de" (0x0407). With LANG="C", or nothing set, it stays
    // "C" and gives 0. Only the first list entry is used.
    if (!s.language.empty() && !IsPlainCLocale(messages)) {
        userUi = s.language.substr(0, s.language.find(':'));
    }
    queries.userUi = LanguageIdFromLocale(userUi);
    queries.systemUi = LanguageIdFromLocale(FirstNonEmpty({&s.systemMessages, &s.systemLang}));
    // The user default reads LC_CTYPE where the user UI reads LC_MESSAGES.
    queries.userDefault = LanguageIdFromLocale(FirstNonEmpty({&s.lcAll, &s.lcCtype, &s.lang}));
    queries.systemDefault = LanguageIdFromLocale(s.systemLang);
    return queries;
}

std::string LocaleFileValue(std::string_view fileText, std::string_view key) {
    std::string found;
    std::size_t start = 0;
    while (start < fileText.size()) {
        std::size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        std::string_view view = fileText.substr(start, end - start);
        start = end + 1;
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
        if (view.starts_with("export ")) view.remove_prefix(7);
        // The '=' must follow the key directly, so key "LANG" matches neither "LANGUAGE=x" nor
        // "LANG =x". Lines starting with '#' never match.
        if (!view.starts_with(key) || view.size() <= key.size() || view[key.size()] != '=') continue;
        view.remove_prefix(key.size() + 1);
        // Dropping a trailing CR lets files with CRLF line ends work.
        while (!view.empty() && (view.back() == '\r' || view.back() == ' ' || view.back() == '\t')) {
            view.remove_suffix(1);
        }
        // Only a matching pair of quotes is removed: "de_DE" in quotes becomes de_DE, but a value
        // with only an opening quote keeps it.
        if (view.size() >= 2 && (view.front() == '"' || view.front() == '\'') &&
            view.back() == view.front()) {
            view = view.substr(1, view.size() - 2);
        }
        found = std::string(view);  // the last assignment wins, as in a shell
    }
    return found;
}

LocaleSettings ReadLocaleSettings() {
    LocaleSettings settings;
    settings.language = Env("LANGUAGE");
    settings.lcAll = Env("LC_ALL");
    settings.lcMessages = Env("LC_MESSAGES");
    settings.lcCtype = Env("LC_CTYPE");
    settings.lang = Env("LANG");
    // The first file with any content wins even if it holds neither key. The second file is read
    // only when the first is missing or empty.
    for (const char* path : {"/etc/locale.conf", "/etc/default/locale"}) {
        const std::string text = ReadWholeFile(path);
        if (text.empty()) continue;
        settings.systemMessages = LocaleFileValue(text, "LC_MESSAGES");
        settings.systemLang = LocaleFileValue(text, "LANG");
        break;
    }
    return settings;
}

}  // namespace zp
