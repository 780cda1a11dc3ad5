/*
 * Runs the start-up language search and holds the process-wide active string table. LoadLanguage
 * walks the four queries in order, and TryLanguage tries up to three forms of each id through
 * TryExact. LoadPack reads a pack and merges it over the built-in table, and UseDefaultLanguage is
 * the last resort. LoadStartupLanguage feeds in this desktop's locale settings and copies the
 * result into the storage that ActiveStringTable returns.
 */
#include "text/language_module.h"

#include <algorithm>
#include <utility>

#include "text/language_pack.h"

namespace zp {
namespace {

// The function-local static is built from the built-in table on first use. Later assignments
// replace its contents in place, so references already handed out stay valid.
StringTable& ActiveStorage() {
    static StringTable table = BuiltinStringTable();
    return table;
}

}  // namespace

LanguageModule::LanguageModule(std::filesystem::path packFolder, std::filesystem::path logFile,
                               std::function<void(const std::string&)> reportProblem)
    : packFolder_(std::move(packFolder)),
      logFile_(std::move(logFile)),
      reportProblem_(std::move(reportProblem)) {
    if (!reportProblem_) {
        reportProblem_ = [](const std::string& message) {
            std::fprintf(stderr, "zorvanepen: language pack refused: %s\n", message.c_str());
        };
    }
}

LanguageModule::~LanguageModule() {
    if (log_ != nullptr) std::fclose(log_);
}

void LanguageModule::Log(const std::string& text) {
    if (log_ == nullptr) return;
    // A code stands alone; every other entry carries the id being tried.
    if (text.size() == 3) {
        std::fprintf(log_, "%s\t", text.c_str());
    } else {
        std::fprintf(log_, "%s\t0x%x\t", text.c_str(), static_cast<unsigned int>(languageId_));
    }
}

bool LanguageModule::LoadLanguage(const LanguageQueries& queries) {
    // Mode "w" empties the log on each call. If the file cannot be opened, logging is skipped
    // without notice.
    if (!logFile_.empty()) log_ = std::fopen(logFile_.c_str(), "w");

    struct Query {
        const char* logName;
        LanguageId id;
    };
    const Query order[] = {
        {"\nGetUserUILanguage    \t", queries.userUi},
        {"\nGetSystemUILanguage\t", queries.systemUi},
        {"\nGetUserDefaultLangID\t", queries.userDefault},
        {"\nGetSystemDefaultLangID\t", queries.systemDefault},
    };
    bool settled = false;
    for (const Query& query : order) {
        // The id is set before Log so that each query line shows that query's id.
        languageId_ = query.id;
        Log(query.logName);
        if (TryLanguage()) {
            settled = true;
            break;
        }
    }
    if (!settled) settled = UseDefaultLanguage();

    if (log_ != nullptr) {
        std::fclose(log_);
        log_ = nullptr;
    }
    return settled;
}

bool LanguageModule::TryLanguage() {
    // Id 0 comes from an unset or unrecognised locale and never matches.
    if (languageId_ == 0) return false;
    if (TryExact(languageId_)) return true;
    // For 0x0C07 the tries are 0x0C07, then the primary 0x0007, then 0x0407. Both later ids map to
    // "DEU", so the same pack can be tried twice. A neutral id skips this step, and an id whose
    // sublanguage is already 1 skips the next. languageId_ is left at the last form tried.
    if (SubLanguage(languageId_) != 0) {
        languageId_ = PrimaryLanguage(languageId_);
        if (TryExact(languageId_)) return true;
    }
    if (SubLanguage(languageId_) != 1) {
        languageId_ = static_cast<LanguageId>(PrimaryLanguage(languageId_) | 0x400);
        if (TryExact(languageId_)) return true;
    }
    return false;
}

bool LanguageModule::TryExact(LanguageId id) {
    fileName_.clear();
    // The built-in id needs no file: any loaded pack is dropped and code_ keeps its earlier value.
    if (id == builtinLanguage_) {
        FreeLanguage();
        return true;
    }
    const std::optional<std::string> code = LanguageCodeOf(id);
    if (!code) return false;
    // code_ and fileName_ are set before loading, so they describe this attempt even when it
    // fails.
    code_ = *code;
    fileName_ = LanguagePackFileName(code_);
    Log(code_);
    return LoadPack(code_);
}

bool LanguageModule::UseDefaultLanguage() {
    code_ = "DEF";
    fileName_ = LanguagePackFileName(code_);
    // The line is logged only when the default pack loads; code_ stays "DEF" either way.
    if (!LoadPack(code_)) return false;
    Log("\nUse Default Language");
    return true;
}

void LanguageModule::FreeLanguage() { pack_.reset(); }

bool LanguageModule::LoadPack(const std::string& code) {
    const std::filesystem::path folder = packFolder_.empty() ? std::filesystem::path(".") : packFolder_;
    LanguagePack pack = ReadLanguagePack(folder / LanguagePackFileName(code));
    // A missing pack has no error text and fails silently. Only a pack that exists but is refused
    // is reported.
    if (!pack.ok) {
        // The same pack may be tried twice (exact and primary id); tell about it once.
        if (!pack.error.empty() && std::find(problems_.begin(), problems_.end(), pack.error) == problems_.end()) {
            problems_.push_back(pack.error);
            reportProblem_(pack.error);
        }
        return false;
    }
    // Starting from the built-in table means ids the pack lacks keep their built-in text.
    StringTable merged = BuiltinStringTable();
    for (const auto& [id, text] : pack.strings.Entries()) merged.Set(id, text);
    pack_ = std::move(merged);
    return true;
}

const StringTable& LanguageModule::Strings() const {
    return pack_ ? *pack_ : BuiltinStringTable();
}

const StringTable& ActiveStringTable() { return ActiveStorage(); }

void SetActiveStringTable(const StringTable& table) { ActiveStorage() = table; }

StartupLanguage LoadStartupLanguage(const std::filesystem::path& packFolder) {
    LanguageModule module(packFolder, packFolder / kLanguageLogFileName);
    StartupLanguage result;
    result.settled = module.LoadLanguage(LanguageQueriesFrom(ReadLocaleSettings()));
    result.packLoaded = module.HasPack();
    result.code = module.Code();
    result.problems = module.Problems();
    // The table is copied before the module goes out of scope, because Strings may refer to the
    // module's own pack.
    SetActiveStringTable(module.Strings());
    return result;
}

}  // namespace zp
