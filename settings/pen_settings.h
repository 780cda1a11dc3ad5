// The pen's own settings ("zorvane_pen.zvd"): whether the pen's light is its button (for pens
// without a receiver) and the timing of that button. A short text file of "key=value" lines:
//
//     tip_button=0
//     press_frames=2
//     release_frames=3
//     right_click_ms=1000
//
// Lines with an unknown key are ignored, so later settings can join the file; a value that
// is missing, not a whole number or outside its range keeps its default.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zp {

inline constexpr const char* kPenSettingsFileName = "zorvane_pen.zvd";

struct PenSettings {
    int32_t tipButton = 0;        // 1: the lit tip is the left button
    int32_t pressFrames = 2;      // 1 ... 30
    int32_t releaseFrames = 3;    // 1 ... 30
    int32_t rightClickMs = 1000;  // 0 (never) ... 10000
    bool operator==(const PenSettings&) const = default;
};

PenSettings ParsePenSettings(std::string_view text);
std::string FormatPenSettings(const PenSettings& settings);

// The stored settings, or the defaults when the file is missing or unreadable (nothing is
// written then: the file appears when the user changes a setting).
PenSettings LoadPenSettings(const std::filesystem::path& file);
// Replaces the file atomically; false when that failed (the previous file stays whole).
bool WritePenSettings(const std::filesystem::path& file, const PenSettings& settings);

}  // namespace zp
