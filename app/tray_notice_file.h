// The desktops on which the user has already been told that there is no tray host: a session
// without a tray (stock GNOME) would otherwise show the same warning at every start. A small
// text file in the data folder, one desktop name per line.
#pragma once

#include <filesystem>
#include <string>

namespace zp {

inline constexpr const char* kTrayNoticeFileName = "zorvane_notray.txt";

// The running desktop's name (XDG_CURRENT_DESKTOP, else DESKTOP_SESSION, else "unknown").
std::string CurrentDesktopName();

// False for a missing or unreadable file: then the warning is shown once more.
bool TrayNoticeShown(const std::filesystem::path& file, const std::string& desktop);
// Adds the desktop to the file (atomically); false when it cannot be written.
bool RememberTrayNotice(const std::filesystem::path& file, const std::string& desktop);

}  // namespace zp
