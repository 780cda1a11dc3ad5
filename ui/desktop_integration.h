// Connects the screens of ui/ to the running program: the dialogs, the pen-button test window,
// the tray icon and the splash are handed to the desktop layer's hooks, over the records and
// the window procedure of the application; the coverage window goes to the pen workflow host.
#pragma once

#include <memory>
#include <string>

#include "app/desktop.h"

namespace zp {

class AppRuntime;
class QtDesktop;
class QtTrayIcon;

// Installs every hook on `desktop`. Both objects must outlive the hooks' use: the desktop calls
// them until the runtime has shut down.
void InstallDesktopIntegration(QtDesktop& desktop, AppRuntime& runtime);

// The tray icon as the application holds it: the Qt icon, with the main window hidden into the
// tray and brought back through the desktop, so that the desktop knows its own window moved and
// does not undo a hide or a restore as a refused title-bar command.
class DesktopTrayIcon final : public TrayIcon {
public:
    DesktopTrayIcon(std::unique_ptr<QtTrayIcon> icon, QtDesktop& desktop);
    ~DesktopTrayIcon() override;

    bool IsShown() const override;
    bool HostPresent() const override;
    bool RetryAdd() override;
    void HideIntoTray() override;
    void BringBackFromTray() override;
    void SetTip(const std::string& tip) override;
    void ShowBalloon(const std::string& title, const std::string& text, int seconds) override;
    void OnNotify(uintptr_t iconId, intptr_t mouseMessage) override;

    QtTrayIcon& Icon() const { return *icon_; }

private:
    std::unique_ptr<QtTrayIcon> icon_;
    QtDesktop& desktop_;
};

}  // namespace zp
