// The desktop on Qt: the desktop's mouse settings, the process priority and the tray icon.
#include "platform/qt_desktop.h"

#include <QtGlobal>
#include <cstdlib>

#include "platform/process_priority.h"

namespace zp {

// Looks up the desktop on every call and keeps the result in mouseHome_, which WriteMouseSettings
// reuses. An unset variable is treated as an empty name.
std::optional<MouseSettings> QtDesktop::ReadMouseSettings() const {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    mouseHome_ = MouseSettingsHomeFor(desktop != nullptr ? desktop : "");
    if (mouseHome_ == MouseSettingsHome::None) {
        // Logged once per process, so repeated reads while tracking do not repeat the notice.
        static std::once_flag logged;
        std::call_once(logged, [] {
            qInfo("zorvanepen: this desktop's double-click and drag settings are not reachable "
                  "(GNOME and KDE only); they stay as they are while tracking");
        });
        return std::nullopt;
    }
    return ReadDesktopMouseSettings(mouseHome_);
}

bool QtDesktop::WriteMouseSettings(const MouseSettings& settings) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // The desktop is looked up here only when no earlier read found a home. A write after a
    // successful read goes to the same place.
    if (mouseHome_ == MouseSettingsHome::None) mouseHome_ = MouseSettingsHomeFor(desktop != nullptr ? desktop : "");
    return WriteDesktopMouseSettings(mouseHome_, settings);
}

void QtDesktop::RaiseProcessPriority() {
    // A result of 0 means the priority was not raised.
    if (zp::RaiseProcessPriority(kRunningProcessNiceSteps) == 0) {
        qInfo("zorvanepen: the process keeps its scheduling priority (RLIMIT_NICE allows no raise)");
    }
}

TrayCreation QtDesktop::CreateTrayIcon(const std::string& tip) {
    return trayFactory_ ? trayFactory_(tip) : TrayCreation{};
}

}  // namespace zp
