// KDE keeps the double-click interval and the drag distance in the [KDE] group of kdeglobals
// (DoubleClickInterval in ms, StartDragDist in pixels); programs read them when they start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop.h"

namespace zp {

// The settings in a kdeglobals text; KDE's defaults (400 ms, 10 px) for keys it leaves out.
// The double-click rectangle is not a KDE setting: it reads as 0 and is never written.
MouseSettings ReadKdeMouseSettings(std::string_view kdeglobals);
// The text with the two keys set in its [KDE] group (added where missing); every other line
// stays as it was.
std::string WithKdeMouseSettings(std::string_view kdeglobals, const MouseSettings& settings);

// $XDG_CONFIG_HOME/kdeglobals, else ~/.config/kdeglobals.
std::filesystem::path KdeGlobalsFile();

}  // namespace zp
