// The choice of the language at start-up: the user's and the system's languages are tried in a
// fixed order, each exactly, then by its primary language, then by the primary language with the
// default sublanguage; the first language pack found ("QVR-<code>.lang" in the pack folder) is
// used, US English needs no pack, and "QVR-DEF.lang" is the last resort. The search is written to
// "__language.txt" for diagnosis.
//
// The loaded pack overlays the built-in table: an id the pack lacks keeps its English text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/language_ids.h"
#include "text/string_table.h"

namespace zp {

inline constexpr const char* kLanguageLogFileName = "__language.txt";

class LanguageModule {
public:
    // packFolder: where the packs are looked for (the data folder; empty: the current
    // directory). logFile: the diagnostic log (empty: no log). reportProblem receives the
    // message of a pack that exists but is refused (default: one line on stderr).
    explicit LanguageModule(std::filesystem::path packFolder = {},
                            std::filesystem::path logFile = kLanguageLogFileName,
                            std::function<void(const std::string&)> reportProblem = {});
    ~LanguageModule();
    LanguageModule(const LanguageModule&) = delete;
    LanguageModule& operator=(const LanguageModule&) = delete;

    // The whole search; true when a language was settled (a pack or the built-in English).
    bool LoadLanguage(const LanguageQueries& queries);

    // The current language id exactly, then its primary and default-sublanguage forms.
    bool TryLanguage();
    bool TryExact(LanguageId id);
    // "QVR-DEF.lang"; true when it was loaded.
    bool UseDefaultLanguage();
    // Back to the built-in table.
    void FreeLanguage();

    // The three-letter code of the last attempt ("DEF" at construction); it stays when the
    // language in use came from another attempt.
    const std::string& Code() const { return code_; }
    // The pack file name of the last attempt; empty when the last attempt needed none.
    const std::string& FileName() const { return fileName_; }
    LanguageId CurrentId() const { return languageId_; }
    void SetCurrentId(LanguageId id) { languageId_ = id; }
    bool HasPack() const { return pack_.has_value(); }
    // The built-in table with the loaded pack over it.
    const StringTable& Strings() const;
    // Messages of packs that were refused during the search.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    void Log(const std::string& text);
    bool LoadPack(const std::string& code);

    std::filesystem::path packFolder_;
    std::filesystem::path logFile_;
    std::function<void(const std::string&)> reportProblem_;
    std::string code_ = "DEF";
    std::string fileName_;
    LanguageId builtinLanguage_ = kBuiltinLanguageId;
    LanguageId languageId_ = 0;
    std::FILE* log_ = nullptr;
    std::optional<StringTable> pack_;
    std::vector<std::string> problems_;
};

// ---- The table every screen reads -------------------------------------------------------------

// The active string table of the process: the built-in one until SetActiveStringTable. The
// reference stays valid for the life of the process.
const StringTable& ActiveStringTable();
// Replaces the active table's contents. Start-up calls it once, before any other thread runs
// and before any screen keeps texts.
void SetActiveStringTable(const StringTable& table);

struct StartupLanguage {
    bool settled = false;       // LoadLanguage's answer
    bool packLoaded = false;
    std::string code;           // the module's code, for the help documents
    std::vector<std::string> problems;
};

// The start-up step: searches with the locale settings of this desktop in `packFolder` (the
// data folder), writes the log there and makes the result the active table.
StartupLanguage LoadStartupLanguage(const std::filesystem::path& packFolder);

}  // namespace zp
