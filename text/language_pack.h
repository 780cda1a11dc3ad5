// Language packs: "QVR-<code>.lang" text files holding a string table by id, one text per id
// (docs/language-packs.md describes the format). A pack with any bad line is refused whole, so
// a half-read translation never mixes into the screens.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "text/string_table.h"

namespace zp {

// Ids a pack may carry: the string-table range of the classic 16-bit resource ids.
inline constexpr int kMinPackId = 1;
inline constexpr int kMaxPackId = 65535;

struct LanguagePack {
    bool ok = false;
    StringTable strings;  // the pack's own entries (empty when not ok)
    std::string error;    // when not ok: "QVR-DEU.lang, line 12: ..." (file name and line)
};

// "QVR-" + code + ".lang"
std::string LanguagePackFileName(std::string_view code);

// Parses the text of a pack; `fileName` only names the file in the error.
LanguagePack ParseLanguagePack(std::string_view text, const std::string& fileName);

// Reads and parses a pack file. A missing file gives ok = false with an empty error; a file that
// exists but cannot be read gives an error naming it.
LanguagePack ReadLanguagePack(const std::filesystem::path& file);

// One pack line for `id` and `text`, escaped so that ParseLanguagePack reads `text` back.
std::string FormatLanguagePackLine(int id, std::string_view text);

}  // namespace zp
