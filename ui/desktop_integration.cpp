#include "ui/desktop_integration.h"

#include <utility>

#include "app/app_runtime.h"
#include "app/menu_rules.h"
#include "app/pen_workflow_host.h"
#include "app/window_messages.h"
#include "platform/app_icon.h"
#include "platform/qt_desktop.h"
#include "settings/wide_text.h"
#include "text/language_module.h"
#include "ui/button_test_window.h"
#include "ui/coverage_view.h"
#include "ui/dialog_runner.h"
#include "ui/pen_screen_dialog.h"
#include "ui/splash.h"
#include "ui/tray_icon.h"

namespace zp {
namespace {

// A fresh context for every run: the records stay the application's own, the names are read
// when the dialog opens (the parameter record is loaded after the hooks are installed).
int RunDialogOverRecords(Application& app, DialogId dialog, QWidget* owner) {
    AppRecords& records = app.Records();
    DialogContext context(ActiveStringTable(), records.options, records.displayAspect);
    context.companyName = ToUtf8(records.param.companyName);
    context.productName = app.ProductName();
    context.icon = AppIcon();
    context.pen = &records.pen;
    return RunDialogById(dialog, owner, context);
}

TrayCreation MakeTrayIcon(QtDesktop& desktop, Application& app, const std::string& tip) {
    TrayIconHooks hooks;
    hooks.mainWindow = desktop.Window();
    // Menu choices and the double click reach the window procedure as WM_COMMAND, posted so that
    // a dialog they open does not run inside the menu's own handler.
    hooks.postCommand = [&desktop](std::uint32_t command) { desktop.Post(WM_COMMAND, command, 0); };
    hooks.currentMode = [&app] { return static_cast<int>(app.Modes().mode.Load()); };
    hooks.commandEnabled = [&app](std::uint32_t command) { return MenuCommandEnabled(app, command); };
    hooks.strings = &ActiveStringTable();
    hooks.icon = AppIcon();
    TrayCreation made = CreateQtTrayIcon(tip, std::move(hooks));
    TrayCreation creation;
    creation.impossible = made.impossible;
    if (made.icon) {
        // CreateQtTrayIcon makes nothing but QtTrayIcon objects.
        std::unique_ptr<QtTrayIcon> icon(static_cast<QtTrayIcon*>(made.icon.release()));
        creation.icon = std::make_unique<DesktopTrayIcon>(std::move(icon), desktop);
    }
    return creation;
}

}  // namespace

void InstallDesktopIntegration(QtDesktop& desktop, AppRuntime& runtime) {
    Application& app = runtime.App();
    desktop.SetDialogRunner(
        [&app](DialogId dialog, QWidget* owner) { return RunDialogOverRecords(app, dialog, owner); });
    desktop.SetButtonTestOpener([&app](QWidget* owner) {
        OpenButtonTest(owner, ActiveStringTable(), app.ProductName());
    });
    desktop.SetPenScreenAsker([&app](const MonitorList& monitors, const std::string& current, QWidget* owner) {
        return AskPenScreenWithDialog(monitors, current, QString::fromStdString(app.ProductName()), owner,
                                      ActiveStringTable());
    });
    desktop.SetTrayFactory(
        [&desktop, &app](const std::string& tip) { return MakeTrayIcon(desktop, app, tip); });
    desktop.SetSplashMaker([](const std::string& name) {
        Splash splash;
        splash.Create(name);  // "splash.jpg" of the data folder, else the generated panel
        return splash.Image();
    });
    // Only the pen workflows ask the coverage question.
    if (PenWorkflowHost* host = runtime.Host()) InstallCoverageView(desktop, *host);
}

// ---- DesktopTrayIcon --------------------------------------------------------------------------

DesktopTrayIcon::DesktopTrayIcon(std::unique_ptr<QtTrayIcon> icon, QtDesktop& desktop)
    : icon_(std::move(icon)), desktop_(desktop) {}

DesktopTrayIcon::~DesktopTrayIcon() = default;

bool DesktopTrayIcon::IsShown() const { return icon_->IsShown(); }

bool DesktopTrayIcon::HostPresent() const { return icon_->HostPresent(); }

bool DesktopTrayIcon::RetryAdd() { return icon_->RetryAdd(); }

void DesktopTrayIcon::HideIntoTray() { desktop_.Hide(); }

void DesktopTrayIcon::BringBackFromTray() {
    desktop_.ShowMaximized();
    desktop_.RepaintNow();
    desktop_.Activate();
}

void DesktopTrayIcon::SetTip(const std::string& tip) { icon_->SetTip(tip); }

void DesktopTrayIcon::ShowBalloon(const std::string& title, const std::string& text, int seconds) {
    icon_->ShowBalloon(title, text, seconds);
}

void DesktopTrayIcon::OnNotify(uintptr_t iconId, intptr_t mouseMessage) {
    icon_->OnNotify(iconId, mouseMessage);
}

}  // namespace zp
