// Where this desktop keeps its double-click and drag settings: GNOME's GSettings, KDE's
// kdeglobals, or nowhere the program can reach (they are then left alone).
#pragma once

#include <optional>
#include <string_view>

#include "app/desktop.h"

namespace zp {

enum class MouseSettingsHome { None, Gnome, Kde };

// From XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "KDE", ...); GNOME only where its schema exists.
MouseSettingsHome MouseSettingsHomeFor(std::string_view currentDesktop);
std::optional<MouseSettings> ReadDesktopMouseSettings(MouseSettingsHome home);
bool WriteDesktopMouseSettings(MouseSettingsHome home, const MouseSettings& settings);

}  // namespace zp
