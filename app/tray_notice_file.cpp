/*
 * Records, one cleaned name per line, the desktops on which the no-tray notice has been shown.
 * CurrentDesktopName reads the environment. TrayNoticeShown and RememberTrayNotice both pass the
 * name through CleanName before they compare or write, so a raw name matches the line stored for
 * it earlier. RememberTrayNotice reads the whole file, appends the name only when it is missing,
 * and rewrites the file in one atomic write.
 */
#include "app/tray_notice_file.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "settings/atomic_file.h"

namespace zp {
namespace {

constexpr std::size_t kLongestName = 200;  // a name longer than this is not a desktop's

// One line per desktop; no line breaks inside a name, so a name cannot forge another.
std::string CleanName(std::string_view name) {
    std::string clean;
    // Truncation comes before stripping: a 205-character name holding 3 line breaks keeps its
    // first 200 characters, then loses the breaks, leaving 197.
    for (const char c : name.substr(0, kLongestName)) {
        if (c != '\n' && c != '\r' && c != '\0') clean += c;
    }
    // A name that is empty after cleaning is stored as "unknown", the same line as an unset
    // environment, so the two share one entry.
    return clean.empty() ? std::string("unknown") : clean;
}

bool Contains(std::string_view text, const std::string& name) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Drops a trailing carriage return, so a file saved with CRLF endings still matches the
        // cleaned name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == name) return true;
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return false;
}

}  // namespace

std::string CurrentDesktopName() {
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return CleanName(value);
    }
    return "unknown";
}

bool TrayNoticeShown(const std::filesystem::path& file, const std::string& desktop) {
    const std::optional<std::string> text = ReadTextFile(file, 64u * 1024u);
    return text && Contains(*text, CleanName(desktop));
}

bool RememberTrayNotice(const std::filesystem::path& file, const std::string& desktop) {
    const std::string name = CleanName(desktop);
    std::string text = ReadTextFile(file, 64u * 1024u).value_or(std::string());
    // A name already listed returns true without writing, so repeated calls never add duplicate
    // lines.
    if (Contains(text, name)) return true;
    // Without this, a file lacking a final newline would have the new name glued onto its last
    // line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += name + "\n";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return AtomicWriteFile(file, std::span<const uint8_t>(bytes, text.size())) == AtomicWriteResult::Ok;
}

}  // namespace zp
