// Running KDE applications re-read the double-click and drag settings when told on the session
// bus that kdeglobals changed: the classic KGlobalSettings notice (settings changed, mouse
// category) and KConfig's own change notice naming the group and keys.
#pragma once

namespace zp {

// Sends both notices; false when no session bus could be reached (the file is written anyway;
// applications started later read it).
bool SendKdeMouseSettingsNotice();

}  // namespace zp
