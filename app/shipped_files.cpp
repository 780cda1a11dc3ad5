/*
 * Copies the installed default files into the data folder and keeps a manifest of the checksum of
 * each copy it has written. On a later run, a file whose checksum still matches the manifest is
 * replaced by the newer default. A file the user changed is kept, and the new default is written
 * beside it under a prefix. Existing .zvd records are never touched. Failures are collected as
 * text in `problems`, and the remaining files are still processed.
 */
#include "app/shipped_files.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "settings/atomic_file.h"

namespace zp {

namespace fs = std::filesystem;

namespace {

// 64 << 20 is 67,108,864 bytes, the read cap for any shipped or target file.
constexpr std::size_t kLargestShippedFile = 64u << 20;

bool IsRecord(const fs::path& name) { return name.extension() == ".zvd"; }

std::optional<std::string> Contents(const fs::path& file) { return ReadTextFile(file, kLargestShippedFile); }

bool WriteBytes(const fs::path& file, std::string_view bytes) {
    return AtomicWriteFile(file, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) ==
           AtomicWriteResult::Ok;
}

}  // namespace

std::uint64_t ShippedChecksum(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Each byte is xored in, then the hash is multiplied; the cast to unsigned char keeps
        // bytes above 0x7f from sign-extending.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::map<std::string, std::uint64_t> ParseShippedManifest(std::string_view text) {
    std::map<std::string, std::uint64_t> manifest;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A valid line is 16 hex digits, one space and a non-empty name, so anything shorter than
        // 18 characters is skipped.
        if (line.size() < 18 || line[16] != ' ') continue;
        std::uint64_t sum = 0;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + 16, sum, 16);
        const std::string_view name = line.substr(17);
        // Requiring `stop` to reach exactly 16 characters rejects lines with non-hex characters
        // among the digits. Names containing '/' are rejected so an entry cannot point outside the
        // folder. A later line for the same name overwrites an earlier one.
        if (error != std::errc() || stop != line.data() + 16 || name.find('/') != std::string_view::npos) continue;
        manifest[std::string(name)] = sum;
    }
    return manifest;
}

std::string FormatShippedManifest(const std::map<std::string, std::uint64_t>& manifest) {
    std::string text;
    for (const auto& [name, sum] : manifest) {
        char digits[17] = {};
        // A 64-bit value needs at most 16 hex digits, so the conversion always fits and its error
        // can be ignored.
        const auto [end, error] = std::to_chars(digits, digits + 16, sum, 16);
        (void)error;
        const std::string hex(digits, end);
        // Left zero-padding restores the fixed width the parser expects, so sum 0xabc becomes
        // "0000000000000abc name".
        text += std::string(16 - hex.size(), '0') + hex + " " + name + "\n";
    }
    return text;
}

void UpdateShippedFiles(const fs::path& installedDefaults, const fs::path& dataFolder,
                        std::vector<std::string>& problems) {
    const fs::path manifestFile = dataFolder / kShippedManifestName;
    // A missing or unreadable manifest gives an empty map, so every existing file that differs
    // from its default is then treated as changed by the user.
    const std::map<std::string, std::uint64_t> before = ParseShippedManifest(Contents(manifestFile).value_or(""));
    std::map<std::string, std::uint64_t> manifest = before;
    std::error_code ec;
    // With the error_code overload, an unreadable defaults folder yields an empty iteration
    // instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(installedDefaults, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        const fs::path target = dataFolder / name;
        const std::optional<std::string> shipped = Contents(entry.path());
        if (!shipped) {
            problems.push_back("cannot read " + entry.path().string());
            continue;
        }
        const std::uint64_t shippedSum = ShippedChecksum(*shipped);
        if (!fs::exists(target, ec)) {
            if (WriteBytes(target, *shipped)) {
                manifest[name] = shippedSum;
            } else {
                problems.push_back("cannot copy " + entry.path().string() + " to " + target.string());
            }
            continue;
        }
        // Only a .zvd file that is missing gets copied in; an existing record is left out of the
        // manifest updates as well.
        if (IsRecord(name)) continue;  // the user's settings: never replaced
        const std::optional<std::string> current = Contents(target);
        if (!current) {
            problems.push_back("cannot read " + target.string());
            continue;
        }
        const std::uint64_t currentSum = ShippedChecksum(*current);
        if (currentSum == shippedSum) {
            manifest[name] = shippedSum;  // already the shipped version
            continue;
        }
        // `before` is used rather than `manifest`, so only checksums from the previous run count
        // as proof that the copy is untouched.
        const auto known = before.find(name);
        if (known != before.end() && known->second == currentSum) {
            // Still the copy shipped before: the newer one takes its place.
            if (WriteBytes(target, *shipped)) {
                manifest[name] = shippedSum;
            } else {
                problems.push_back("cannot update " + target.string());
            }
            continue;
        }
        // Changed by the user (or of unknown origin): kept, with the new one beside it.
        const fs::path beside = dataFolder / (std::string(kShippedBesidePrefix) + name);
        const std::optional<std::string> besideNow = Contents(beside);
        // Skipping an identical beside copy avoids rewriting it on every start.
        if (besideNow && *besideNow == *shipped) continue;
        if (!WriteBytes(beside, *shipped)) problems.push_back("cannot write " + beside.string());
    }
    // The manifest is rewritten only when an entry was added or changed. Entries for defaults that
    // are no longer shipped stay in it.
    if (manifest != before && !WriteBytes(manifestFile, FormatShippedManifest(manifest))) {
        problems.push_back("cannot write " + manifestFile.string());
    }
}

}  // namespace zp
