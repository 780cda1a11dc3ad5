/*
 * Stores the five mouse settings as name=value lines using one shared name table. Formatting
 * writes the fields in table order. Parsing accepts them in any order, along with blank lines, #
 * comments, spaces or tabs around names and values, and a trailing CR. It rejects the whole text
 * on any unknown, duplicate, missing or malformed field. Writes go through AtomicWriteFile, and
 * reads are capped at 4096.
 */
#include "app/mouse_settings_file.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "settings/atomic_file.h"

namespace zp {
namespace {

constexpr int kLargest = 100000;  // ms or pixels; anything larger is not a setting

// Both the formatter and the parser use this table, so a name changed here changes the file
// format.
std::array<std::pair<std::string_view, int MouseSettings::*>, 5> Fields() {
    return {{{"doubleClickTime", &MouseSettings::doubleClickTime},
             {"doubleClickWidth", &MouseSettings::doubleClickWidth},
             {"doubleClickHeight", &MouseSettings::doubleClickHeight},
             {"dragWidth", &MouseSettings::dragWidth},
             {"dragHeight", &MouseSettings::dragHeight}}};
}

// A CR is stripped only at the end, which lets lines ending in CRLF parse.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string FormatMouseSettings(const MouseSettings& settings) {
    std::string text;
    for (const auto& [name, field] : Fields()) {
        text += std::string(name) + "=" + std::to_string(settings.*field) + "\n";
    }
    return text;
}

std::optional<MouseSettings> ParseMouseSettings(std::string_view text) {
    MouseSettings settings;
    std::array<bool, 5> seen{};
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without a newline is still parsed, and the loop ends once the text is used
        // up.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        const auto fields = Fields();
        std::size_t index = 0;
        while (index < fields.size() && fields[index].first != name) ++index;
        // A second line with the same name rejects the whole text rather than overriding the
        // first.
        if (index == fields.size() || seen[index]) return std::nullopt;
        int number = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // from_chars must consume the whole value, so "40x" and an empty value both fail. A
        // leading minus or plus sign fails as well. For example, "dragWidth = 8" yields the name
        // "dragWidth" and the value 8.
        if (error != std::errc{} || rest != value.data() + value.size() || number < 0 || number > kLargest) {
            return std::nullopt;
        }
        settings.*(fields[index].second) = number;
        seen[index] = true;
    }
    // Every one of the five fields must have appeared; a file missing any of them is rejected.
    for (bool field : seen) {
        if (!field) return std::nullopt;
    }
    return settings;
}

bool WriteMouseSettingsFile(const std::filesystem::path& file, const MouseSettings& settings) {
    const std::string text = FormatMouseSettings(settings);
    return AtomicWriteFile(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}) ==
           AtomicWriteResult::Ok;
}

std::optional<MouseSettings> ReadMouseSettingsFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadTextFile(file, 4096);
    if (!text) return std::nullopt;
    return ParseMouseSettings(*text);
}

}  // namespace zp
