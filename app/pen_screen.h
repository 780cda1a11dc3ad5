// The pen screen: the one monitor of the desktop the projector shows. Chosen by the user and
// kept by monitor name in a small text file of the data folder:
//
//     monitor=HDMI-1
//
// A name no present monitor has (the projector is unplugged) falls back to the primary one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop.h"
#include "workflows/pen_area.h"

namespace zp {

inline constexpr const char* kMonitorFileName = "zorvane_monitor.zvd";

// The index of the pen screen: the monitor named `chosen`, else the primary, else the first;
// nullopt for an empty list.
std::optional<std::size_t> PenScreenIndex(const MonitorList& monitors, std::string_view chosen);
// The primary monitor's name (the first one's when none is marked); empty for an empty list.
std::string PrimaryMonitorName(const MonitorList& monitors);

// The bounding box of every monitor.
DesktopRect LayoutBounds(const MonitorList& monitors);
// The pen screen's rectangle inside the layout, for the pointer outputs.
PenArea PenAreaOf(const MonitorList& monitors, std::size_t penScreen);

// A monitor added, removed, resized or moved (the order of the list does not count).
bool MonitorLayoutChanged(const MonitorList& before, const MonitorList& after);

// "HDMI-1: 1024 x 768 at (1920, 0), primary" for the choice dialog.
std::string DescribeMonitor(const MonitorInfo& monitor);

std::string FormatMonitorFile(std::string_view name);
// The kept name; nullopt when the text holds no "monitor=" line with a name.
std::optional<std::string> ParseMonitorFile(std::string_view text);
bool WriteMonitorFile(const std::filesystem::path& file, std::string_view name);
// Nullopt when the file is absent or unreadable or holds no name.
std::optional<std::string> ReadMonitorFile(const std::filesystem::path& file);

}  // namespace zp
