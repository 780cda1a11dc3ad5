/*
 * Converts pen settings to and from key=value text and the file that holds it. The kFields table
 * of member pointers and allowed ranges drives both parsing and formatting, so a new setting needs
 * only a new row there and a member in PenSettings.
 */
#include "settings/pen_settings.h"

#include <charconv>
#include <optional>

#include "settings/atomic_file.h"

namespace zp {

namespace {

std::string_view Trim(std::string_view s) {
    // Carriage return counts as blank so that lines from CRLF files still match their keys.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<int32_t> WholeNumber(std::string_view text, int32_t low, int32_t high) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Spaces and a '+' sign make from_chars fail or stop early, so "+2" and "2x" are refused;
    // press_frames=0 is out of range. Each of these leaves the default in place.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

struct Field {
    const char* key;
    int32_t PenSettings::*value;
    int32_t low;
    int32_t high;
};

constexpr Field kFields[] = {
    {"tip_button", &PenSettings::tipButton, 0, 1},
    {"press_frames", &PenSettings::pressFrames, 1, 30},
    {"release_frames", &PenSettings::releaseFrames, 1, 30},
    {"right_click_ms", &PenSettings::rightClickMs, 0, 10000},
};

}  // namespace

PenSettings ParsePenSettings(std::string_view text) {
    PenSettings settings;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // A key that appears twice is applied twice, so the last valid value wins.
        for (const Field& f : kFields) {
            if (key != f.key) continue;
            if (const auto number = WholeNumber(value, f.low, f.high)) settings.*f.value = *number;
        }
    }
    return settings;
}

std::string FormatPenSettings(const PenSettings& settings) {
    std::string text;
    // Writes every row in table order, so a file written here always lists all four keys.
    for (const Field& f : kFields) text += std::string(f.key) + "=" + std::to_string(settings.*f.value) + "\n";
    return text;
}

PenSettings LoadPenSettings(const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadTextFile(file, 1u << 16);
    return text ? ParsePenSettings(*text) : PenSettings{};
}

bool WritePenSettings(const std::filesystem::path& file, const PenSettings& settings) {
    const std::string text = FormatPenSettings(settings);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return AtomicWriteFile(file, {bytes, text.size()}) == AtomicWriteResult::Ok;
}

}  // namespace zp
