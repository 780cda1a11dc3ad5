/*
 * Decides whether menu commands are enabled. The three mode commands follow CanEnterMode, the
 * settings and information commands turn off while the application is busy, and any other command
 * stays on. RuledMenuCommands exposes the full set this function can turn off.
 */
#include "app/menu_rules.h"

#include <algorithm>

#include "app/application.h"
#include "app/window_messages.h"

namespace zp {
namespace {

constexpr std::uint32_t kSettingsCommands[] = {CmdOptions,       CmdGainLevel,    CmdReserved40009, CmdDisplayAspect,
                                               CmdSystemAspect,  CmdAccuracy,     CmdHelp,          CmdVersion,
                                               CmdPenButton,     CmdPenScreen};

// The three mode commands followed by each entry of kSettingsCommands; a command missing here
// would not have its state refreshed.
constexpr std::uint32_t kRuledCommands[] = {CmdAutoAlign,     CmdManualAlign,  CmdFindGain,  CmdOptions,
                                            CmdGainLevel,     CmdReserved40009, CmdDisplayAspect, CmdSystemAspect,
                                            CmdAccuracy,      CmdHelp,         CmdVersion,   CmdPenButton,
                                            CmdPenScreen};

}  // namespace

// The switch is checked first, so the mode commands never reach the busy test.
bool MenuCommandEnabled(const Application& app, std::uint32_t command) {
    switch (command) {
        case CmdAutoAlign: return app.CanEnterMode(ModeAutoAlign);
        case CmdManualAlign: return app.CanEnterMode(ModeManualAlign);
        case CmdFindGain: return app.CanEnterMode(ModeFindGain);
        default: break;
    }
    if (std::find(std::begin(kSettingsCommands), std::end(kSettingsCommands), command) !=
        std::end(kSettingsCommands)) {
        return !app.IsBusy();
    }
    return true;
}

std::span<const std::uint32_t> RuledMenuCommands() { return kRuledCommands; }

}  // namespace zp
