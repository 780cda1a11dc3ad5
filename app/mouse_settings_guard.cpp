#include "app/mouse_settings_guard.h"

#include <cstdio>
#include <system_error>

namespace zp {

void MouseSettingsGuard::Save(Desktop& desktop) {
    std::error_code error;
    if (std::filesystem::exists(keptFile_, error)) {
        // The last run ended while tracking: its user's settings are still widened.
        if (const std::optional<MouseSettings> left = ReadMouseSettingsFile(keptFile_)) {
            desktop.WriteMouseSettings(*left);
        } else {
            std::fprintf(stderr, "zorvanepen: %s is damaged; the mouse settings it kept are lost\n",
                         keptFile_.string().c_str());
        }
        std::filesystem::remove(keptFile_, error);
    }
    // A desktop that cannot give them says so itself; they then stay as they are.
    saved_ = desktop.ReadMouseSettings();
    applied_ = false;
}

void MouseSettingsGuard::Apply(Desktop& desktop) {
    // Without the user's own values there would be nothing to restore later, and without them
    // on disk a crash would leave the wide values for good.
    if (applied_ || !saved_) return;
    if (!WriteMouseSettingsFile(keptFile_, *saved_)) {
        std::fprintf(stderr, "zorvanepen: %s cannot be written; the mouse settings stay as they are\n",
                     keptFile_.string().c_str());
        return;
    }
    desktop.WriteMouseSettings(kTracking);
    applied_ = true;
}

void MouseSettingsGuard::Restore(Desktop& desktop) {
    if (!applied_) return;
    desktop.WriteMouseSettings(*saved_);
    applied_ = false;
    std::error_code error;
    std::filesystem::remove(keptFile_, error);
}

}  // namespace zp
