/*
 * Reads and rewrites the two mouse keys in the text of a kdeglobals file line by line, with no
 * full INI parser. Lines splits the text, IsGroup and KeyOf classify each line, and a flag tracks
 * whether the current line sits in a [KDE] group. The reader keeps the last valid number of each
 * key; the writer replaces each key's first line in the group, drops later copies and adds missing
 * keys where the group ends. KdeGlobalsFile only names the file; reading and writing it are left
 * to the caller.
 */
#include "platform/kde_mouse_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace zp {
namespace {

constexpr int kKdeDoubleClickDefault = 400;
constexpr int kKdeDragDefault = 10;
constexpr std::string_view kGroup = "[KDE]";
constexpr std::string_view kDoubleClickKey = "DoubleClickInterval";
constexpr std::string_view kDragKey = "StartDragDist";

// A final newline makes no empty last line: "a\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "",
// "b"}, and "" gives none.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // A trailing '\r' goes too, so lines of a file with CRLF endings compare equal to "[KDE]" and
    // the key names.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsGroup(std::string_view line) {
    line = Trimmed(line);
    // Any line beginning with '[' after blanks counts as a group header; callers compare the whole
    // trimmed line with "[KDE]".
    return !line.empty() && line.front() == '[';
}

// The key of a "key=value" line (a localised "key[de]=" is another key), or empty.
std::string_view KeyOf(std::string_view line) {
    const auto equals = line.find('=');
    // Spaces around the key are trimmed, so "StartDragDist = 8" matches.
    return equals == std::string_view::npos ? std::string_view{} : Trimmed(line.substr(0, equals));
}

std::optional<int> NumberOf(std::string_view line) {
    // Called only on lines where KeyOf found an '=', so the find never fails here. The value must
    // be a whole non-negative decimal: "8" and " 8 " pass, while "8px", "-1" and "" give nothing.
    const std::string_view value = Trimmed(line.substr(line.find('=') + 1));
    int number = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || rest != value.data() + value.size() || number < 0) return std::nullopt;
    return number;
}

}  // namespace

MouseSettings ReadKdeMouseSettings(std::string_view kdeglobals) {
    int doubleClick = kKdeDoubleClickDefault;
    int drag = kKdeDragDefault;
    bool inGroup = false;
    for (std::string_view line : Lines(kdeglobals)) {
        if (IsGroup(line)) {
            // A [KDE] group that appears twice is read both times, so a key in the later one wins.
            inGroup = Trimmed(line) == kGroup;
            continue;
        }
        if (!inGroup) continue;
        const std::string_view key = KeyOf(line);
        // A refused value keeps whatever was there: the default or an earlier line's number.
        if (key == kDoubleClickKey) doubleClick = NumberOf(line).value_or(doubleClick);
        if (key == kDragKey) drag = NumberOf(line).value_or(drag);
    }
    return MouseSettings{doubleClick, 0, 0, drag, drag};
}

std::string WithKdeMouseSettings(std::string_view kdeglobals, const MouseSettings& settings) {
    const std::string doubleClickLine = std::string(kDoubleClickKey) + "=" + std::to_string(settings.doubleClickTime);
    const std::string dragLine =
        std::string(kDragKey) + "=" + std::to_string(std::max(settings.dragWidth, settings.dragHeight));
    std::string out;
    bool inGroup = false;
    bool groupSeen = false;
    bool doubleClickDone = false;
    bool dragDone = false;
    // Adds the lines still missing at the end of a [KDE] group, just before the next header or the
    // end, then marks both keys done, so a later [KDE] group gets no additions and loses its own
    // copies of the keys.
    const auto closeGroup = [&] {
        if (!inGroup) return;
        if (!doubleClickDone) out += doubleClickLine + "\n";
        if (!dragDone) out += dragLine + "\n";
        doubleClickDone = dragDone = true;
    };
    for (std::string_view line : Lines(kdeglobals)) {
        if (IsGroup(line)) {
            closeGroup();
            inGroup = Trimmed(line) == kGroup;
            groupSeen = groupSeen || inGroup;
        } else if (inGroup && KeyOf(line) == kDoubleClickKey) {
            if (!doubleClickDone) out += doubleClickLine + "\n";
            doubleClickDone = true;
            continue;
        } else if (inGroup && KeyOf(line) == kDragKey) {
            if (!dragDone) out += dragLine + "\n";
            dragDone = true;
            continue;
        }
        // Every kept line gets a newline, including a last line that had none.
        out += std::string(line) + "\n";
    }
    closeGroup();
    if (!groupSeen) {
        // With no [KDE] group the group is added at the end, after a blank line unless the text
        // already ends with one; an empty text gets no blank line.
        if (!out.empty() && !out.ends_with("\n\n")) out += "\n";
        out += std::string(kGroup) + "\n" + doubleClickLine + "\n" + dragLine + "\n";
    }
    return out;
}

std::filesystem::path KdeGlobalsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only as an absolute path; an empty or relative value is ignored.
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "kdeglobals";
    const char* home = std::getenv("HOME");
    // With HOME unset the result is the relative path ".config/kdeglobals".
    return std::filesystem::path(home != nullptr ? home : "") / ".config" / "kdeglobals";
}

}  // namespace zp
