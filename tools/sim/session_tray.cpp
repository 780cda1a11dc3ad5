/*
 * Wraps the desktop's tray factory so that icon creation reports itself impossible at once when no
 * system tray is available or no factory was installed.
 */
#include "tools/sim/session_tray.h"

#include <QSystemTrayIcon>

#include "platform/qt_desktop.h"

namespace zp {

void TakeTrayOnlyFromARunningHost(QtDesktop& desktop) {
    auto installed = desktop.TrayFactory();
    desktop.SetTrayFactory([installed](const std::string& tip) {
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !installed) {
            TrayCreation none;
            none.impossible = true;
            return none;
        }
        return installed(tip);
    });
}

}  // namespace zp
