// GNOME keeps the double-click time and the drag threshold in GSettings
// (org.gnome.desktop.peripherals.mouse, and org.gnome.settings-daemon.peripherals.mouse on
// older sessions), reached through the GSettings library; a change takes effect at once.
#pragma once

#include <optional>

#include "app/desktop.h"

namespace zp {

// True when one of the two schemas with both keys is installed.
bool GnomeMouseSettingsAvailable();
// The double-click rectangle is not a GNOME setting: it reads as 0 and is never written.
std::optional<MouseSettings> ReadGnomeMouseSettings();
// Writes every installed schema that has the keys; false when none could be written.
bool WriteGnomeMouseSettings(const MouseSettings& settings);

}  // namespace zp
