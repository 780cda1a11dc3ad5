// The installed defaults in the user's data folder, kept up to date across upgrades. A manifest
// in the folder remembers the checksum of every shipped file as it was copied. At each start a
// file the package ships is copied when the folder lacks it; a newer shipped document (language
// pack, help document, splash) replaces the user's copy while that copy is still the one shipped
// before; a copy the user changed is kept and the new one is put beside it as "shipped-<name>".
// Data records (*.zvd) hold the user's settings and are never replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

inline constexpr const char* kShippedManifestName = "zorvanepen-shipped.txt";
inline constexpr const char* kShippedBesidePrefix = "shipped-";

// 64-bit FNV-1a of the bytes: enough to tell one version of a file from another.
std::uint64_t ShippedChecksum(std::string_view bytes);

// The manifest's text: one "<16 hex digits> <name>" line a file. Lines that do not have that form
// are skipped (a damaged manifest only makes files count as changed, which keeps them).
std::map<std::string, std::uint64_t> ParseShippedManifest(std::string_view text);
std::string FormatShippedManifest(const std::map<std::string, std::uint64_t>& manifest);

// Brings `dataFolder` up to date with `installedDefaults` as described above. `problems`
// receives one line for each file that could not be copied or replaced, naming it.
void UpdateShippedFiles(const std::filesystem::path& installedDefaults, const std::filesystem::path& dataFolder,
                        std::vector<std::string>& problems);

}  // namespace zp
