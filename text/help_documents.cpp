/*
 * Finds a help document in one folder by a file-name stem made from a prefix and a language code,
 * matched without regard to letter case. FindHelpDocument tries the caller's code, then "def",
 * then "eng". FindDocument returns the alphabetically first matching regular file, so the result
 * does not depend on the order in which the directory is listed.
 */
#include "text/help_documents.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace zp {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Casting to unsigned char keeps std::tolower defined for bytes above 0x7F. The comparison
        // follows the C library's current locale.
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> FindDocument(const std::filesystem::path& folder,
                                                  std::string_view prefix, std::string_view code) {
    // For prefix "guide" and code "DEU" the stem is "guide_DEU.", which also matches
    // "Guide_deu.pdf". The trailing dot keeps "guide_DEUX.pdf" from matching.
    std::string stem(prefix);
    stem += '_';
    stem += code;
    stem += '.';

    std::error_code error;
    // An empty folder means the current directory. A folder that cannot be opened gives nullopt.
    std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder,
                                           error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : it) {
        std::error_code typeError;
        // An entry whose type cannot be read is skipped, just like a non-file.
        if (!entry.is_regular_file(typeError)) {
            continue;
        }
        std::string name = entry.path().filename().string();
        if (StartsWithNoCase(name, stem)) {
            names.push_back(std::move(name));
        }
    }
    if (names.empty()) {
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    // Only the bare file name is returned, not joined to the folder. Byte order puts
    // "guide_deu.html" before "guide_deu.pdf".
    return names.front();
}

std::optional<std::filesystem::path> FindHelpDocument(const std::filesystem::path& folder,
                                                      std::string_view prefix,
                                                      std::string_view languageCode) {
    // The first code that finds a file wins.
    for (std::string_view code : {languageCode, std::string_view("def"), std::string_view("eng")}) {
        if (auto found = FindDocument(folder, prefix, code)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace zp
