#include "app/mouse_settings_guard.h"

#include <cstdio>

namespace zp {

void MouseSettingsGuard::Save(Desktop& desktop) {
    saved_ = desktop.ReadMouseSettings();
    applied_ = false;
    if (!saved_) {
        std::fprintf(stderr,
                     "zorvanepen: the desktop's double-click and drag settings are not reachable; "
                     "they stay as they are while tracking\n");
    }
}

void MouseSettingsGuard::Apply(Desktop& desktop) {
    // Without the user's own values there would be nothing to restore later.
    if (applied_ || !saved_) return;
    desktop.WriteMouseSettings(kTracking);
    applied_ = true;
}

void MouseSettingsGuard::Restore(Desktop& desktop) {
    if (!applied_) return;
    desktop.WriteMouseSettings(*saved_);
    applied_ = false;
}

}  // namespace zp
