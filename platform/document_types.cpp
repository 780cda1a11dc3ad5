/*
 * Decides whether a path names a help document by its extension alone, compared lower-cased
 * against a fixed list of six document extensions; the file's contents are not looked at.
 */
#include "platform/document_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace zp {

bool IsDocumentFile(const std::string& path) {
    static constexpr std::array<std::string_view, 6> kExtensions = {".txt", ".html", ".pdf", ".rtf", ".odt", ".md"};
    // The extension keeps its leading dot and only the last one counts: "Guide.PDF" gives ".pdf"
    // after lowering, "a.txt.sh" gives ".sh", and a name with no dot gives an empty string, which
    // never matches.
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

}  // namespace zp
