// Finding the user guide and the introduction document: "<prefix>_<language>.*", then
// "<prefix>_def.*", then "<prefix>_eng.*", in one folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

// The name of the first regular file in `folder` whose name starts with "<prefix>_<code>." (letters
// compared without case, as on the desktop the documents were written for). Names are taken
// in sorted order so the choice does not depend on the file system's listing order.
std::optional<std::filesystem::path> FindDocument(const std::filesystem::path& folder,
                                                  std::string_view prefix, std::string_view code);

// The search order of the help documents; nullopt when none of the three patterns matches.
std::optional<std::filesystem::path> FindHelpDocument(const std::filesystem::path& folder,
                                                      std::string_view prefix,
                                                      std::string_view languageCode);

}  // namespace zp
