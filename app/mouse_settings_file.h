// The desktop's own double-click and drag settings, kept on disk while tracking has widened
// them, so that a start after a crash (or a kill) can put them back. A small text file:
//
//     doubleClickTime=400
//     doubleClickWidth=4
//     doubleClickHeight=4
//     dragWidth=8
//     dragHeight=8
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop.h"

namespace zp {

inline constexpr const char* kMouseSettingsFileName = "zorvane_mouse.zvd";

std::string FormatMouseSettings(const MouseSettings& settings);
// Nullopt unless every field is present once as a whole number in its range.
std::optional<MouseSettings> ParseMouseSettings(std::string_view text);

bool WriteMouseSettingsFile(const std::filesystem::path& file, const MouseSettings& settings);
std::optional<MouseSettings> ReadMouseSettingsFile(const std::filesystem::path& file);

}  // namespace zp
