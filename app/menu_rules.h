// When a menu command may be chosen: the rules the main window's menu follows each time it
// opens, and the tray menu with it, so that a busy program offers the same choices in both.
#pragma once

#include <cstdint>
#include <span>

namespace zp {

class Application;

// The alignments and gain finding while their mode may be entered, the settings and information
// commands while the program is not busy; every other command always.
bool MenuCommandEnabled(const Application& app, std::uint32_t command);

// The commands whose state MenuCommandEnabled decides; the others are always enabled.
std::span<const std::uint32_t> RuledMenuCommands();

}  // namespace zp
