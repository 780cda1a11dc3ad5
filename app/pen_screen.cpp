/*
 * Picks the pen screen from the desktop's monitor list and describes the monitors for the choice
 * dialog. It also computes the layout's bounding box and the pen screen's rectangle within it,
 * tells whether the set of monitors changed, and reads and writes the one-line file that keeps the
 * chosen name. The chosen name is matched by name first, then falls back to the primary monitor,
 * then to index 0.
 */
#include "app/pen_screen.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "settings/atomic_file.h"

namespace zp {
namespace {

constexpr std::string_view kKey = "monitor";
// The cap handed to ReadTextFile for the monitor file, which only needs one short line.
constexpr std::size_t kLongestFile = 4096;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Trailing '\r' is stripped as well, so a file saved with CRLF line ends still yields the bare
    // name.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Name and rectangle must both match; the primary flag does not count.
bool SameMonitor(const MonitorInfo& a, const MonitorInfo& b) { return a.name == b.name && a.rect == b.rect; }

}  // namespace

std::optional<std::size_t> PenScreenIndex(const MonitorList& monitors, std::string_view chosen) {
    if (monitors.empty()) return std::nullopt;
    if (!chosen.empty()) {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].name == chosen) return i;
        }
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) return i;
    }
    return 0;
}

std::string PrimaryMonitorName(const MonitorList& monitors) {
    // An empty choice skips the name search, so this yields the primary's index, else 0.
    const std::optional<std::size_t> index = PenScreenIndex(monitors, {});
    return index ? monitors[*index].name : std::string();
}

DesktopRect LayoutBounds(const MonitorList& monitors) {
    if (monitors.empty()) return {};
    // Starting from the first rect rather than an empty box keeps a default {} from being folded
    // in. For rects (0,0,1920,1080) and (1920,0,2944,768) the result is (0,0,2944,1080).
    DesktopRect box = monitors.front().rect;
    for (const MonitorInfo& m : monitors) {
        box.left = std::min(box.left, m.rect.left);
        box.top = std::min(box.top, m.rect.top);
        box.right = std::max(box.right, m.rect.right);
        box.bottom = std::max(box.bottom, m.rect.bottom);
    }
    return box;
}

PenArea PenAreaOf(const MonitorList& monitors, std::size_t penScreen) {
    // An index past the list gives an empty area rather than reading out of range.
    if (penScreen >= monitors.size()) return {};
    const DesktopRect& pen = monitors[penScreen].rect;
    const DesktopRect layout = LayoutBounds(monitors);
    return {{pen.left, pen.top, pen.Width(), pen.Height()},
            {layout.left, layout.top, layout.Width(), layout.Height()}};
}

bool MonitorLayoutChanged(const MonitorList& before, const MonitorList& after) {
    if (before.size() != after.size()) return true;
    // With equal sizes, the layout counts as unchanged when each old monitor has an identical one
    // somewhere in the new list, whatever the order.
    return !std::all_of(before.begin(), before.end(), [&after](const MonitorInfo& m) {
        return std::any_of(after.begin(), after.end(), [&m](const MonitorInfo& n) { return SameMonitor(m, n); });
    });
}

std::string DescribeMonitor(const MonitorInfo& monitor) {
    std::string text = monitor.name.empty() ? std::string("(unnamed)") : monitor.name;
    text += ": " + std::to_string(monitor.rect.Width()) + " x " + std::to_string(monitor.rect.Height()) + " at (" +
            std::to_string(monitor.rect.left) + ", " + std::to_string(monitor.rect.top) + ")";
    if (monitor.primary) text += ", primary";
    return text;
}

std::string FormatMonitorFile(std::string_view name) { return std::string(kKey) + "=" + std::string(name) + "\n"; }

std::optional<std::string> ParseMonitorFile(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without '\n' is still parsed; the remaining text then becomes empty and ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto equals = line.find('=');
        // Blank lines, '#' comments and lines without '=' are skipped.
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        if (Trimmed(line.substr(0, equals)) != kKey) continue;
        const std::string_view name = Trimmed(line.substr(equals + 1));
        // The first "monitor" line decides: if its value is empty, the result is nullopt even when
        // a later line has a name.
        if (name.empty()) return std::nullopt;
        return std::string(name);
    }
    return std::nullopt;
}

bool WriteMonitorFile(const std::filesystem::path& file, std::string_view name) {
    const std::string text = FormatMonitorFile(name);
    return AtomicWriteFile(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}) ==
           AtomicWriteResult::Ok;
}

std::optional<std::string> ReadMonitorFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadTextFile(file, kLongestFile);
    if (!text) return std::nullopt;
    return ParseMonitorFile(*text);
}

}  // namespace zp
