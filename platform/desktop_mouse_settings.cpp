/*
 * Sends the desktop's mouse settings to where the running desktop keeps them. MouseSettingsHomeFor
 * picks KDE or GNOME from the colon-separated desktop list. Reading and writing then go to the
 * GNOME functions or to the kdeglobals file. For KDE, a write merges the settings into the file's
 * current text, replaces the file atomically, then tells running applications.
 */
#include "platform/desktop_mouse_settings.h"

#include <string>

#include "platform/gnome_mouse_settings.h"
#include "platform/kde_change_notice.h"
#include "platform/kde_mouse_settings.h"
#include "settings/atomic_file.h"

namespace zp {
namespace {

// Matches whole entries only: for "ubuntu:GNOME" the first pass compares "ubuntu", drops 7
// characters, then compares "GNOME" and matches. "GNOME-Flashback" would not match, and an empty
// list names nothing.
bool Names(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto colon = list.find(':');
        if (list.substr(0, colon) == name) return true;
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

MouseSettingsHome MouseSettingsHomeFor(std::string_view currentDesktop) {
    // KDE is tried first, so a list naming both desktops gives KDE; GNOME counts only when its
    // settings can be reached.
    if (Names(currentDesktop, "KDE")) return MouseSettingsHome::Kde;
    if (Names(currentDesktop, "GNOME") && GnomeMouseSettingsAvailable()) return MouseSettingsHome::Gnome;
    return MouseSettingsHome::None;
}

std::optional<MouseSettings> ReadDesktopMouseSettings(MouseSettingsHome home) {
    switch (home) {
        case MouseSettingsHome::Gnome: return ReadGnomeMouseSettings();
        case MouseSettingsHome::Kde: {
            // A missing kdeglobals holds KDE's defaults.
            const std::optional<std::string> text = ReadTextFile(KdeGlobalsFile());
            // When no text is read, the empty text is parsed.
            return ReadKdeMouseSettings(text.value_or(std::string{}));
        }
        case MouseSettingsHome::None: break;
    }
    // Reached only for None, where no settings can be read.
    return std::nullopt;
}

bool WriteDesktopMouseSettings(MouseSettingsHome home, const MouseSettings& settings) {
    switch (home) {
        case MouseSettingsHome::Gnome: return WriteGnomeMouseSettings(settings);
        case MouseSettingsHome::Kde: {
            const std::filesystem::path file = KdeGlobalsFile();
            std::error_code error;
            // Checked apart from the read so that a file that is there but unreadable can be told
            // from a missing one; a missing one is written fresh from empty text.
            const bool exists = std::filesystem::exists(file, error);
            const std::optional<std::string> text = ReadTextFile(file);
            if (exists && !text) return false;  // unreadable: never replace what cannot be kept
            const std::string updated = WithKdeMouseSettings(text.value_or(std::string{}), settings);
            // Makes the folder for a first kdeglobals; this error is not returned from here.
            std::filesystem::create_directories(file.parent_path(), error);
            if (AtomicWriteFile(file, {reinterpret_cast<const uint8_t*>(updated.data()), updated.size()}) !=
                AtomicWriteResult::Ok) {
                return false;
            }
            // Running applications take the new values now (and the old ones again on restore).
            SendKdeMouseSettingsNotice();
            return true;
        }
        case MouseSettingsHome::None: break;
    }
    // Reached only for None, which has nowhere to write.
    return false;
}

}  // namespace zp
