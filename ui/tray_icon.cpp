#include "ui/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "platform/menus.h"

namespace zp {

QString CutTrayText(const std::string& utf8, std::size_t limit) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const auto max = static_cast<qsizetype>(limit);
    if (text.size() <= max) return text;
    qsizetype cut = max;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

std::unique_ptr<QMenu> BuildTrayMenu(const StringTable* strings, bool tracking,
                                     const std::function<void(std::uint32_t)>& onCommand) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu%1").arg(resources::kTrayMenuId));
    for (const resources::MenuItem& item : resources::kTrayItems) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString());
        action->setData(static_cast<uint>(item.command));
        if (item.command == kTrayDefaultCommand) menu->setDefaultAction(action);
        const std::uint32_t command = item.command;
        QObject::connect(action, &QAction::triggered, menu.get(), [onCommand, command] {
            if (onCommand) onCommand(command);
        });
    }
    UpdateTrayMenu(*menu, strings, tracking, nullptr);
    return menu;
}

void UpdateTrayMenu(QMenu& menu, const StringTable* strings, bool tracking,
                    const std::function<bool(std::uint32_t)>& enabled) {
    for (QAction* action : menu.actions()) {
        const std::uint32_t command = action->data().toUInt();
        if (action->isSeparator() || command == 0) continue;
        const int id = static_cast<int>(command);
        for (const resources::MenuItem& item : resources::kTrayItems) {
            if (item.command != command) continue;
            const std::string text = strings != nullptr && strings->Has(id)
                                         ? strings->Text(id)
                                         : std::string(item.text.substr(0, item.text.find('\t')));
            action->setText(QString::fromStdString(text));
        }
        if (command == kTrayTrackCommand) {
            action->setEnabled(tracking);
        } else {
            action->setEnabled(!enabled || enabled(command));
        }
    }
}

QtTrayIcon::QtTrayIcon(TrayIconHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
    balloons_ = QSystemTrayIcon::supportsMessages();
}

QtTrayIcon::~QtTrayIcon() {
    Remove();
    if (icon_ != nullptr) icon_->setContextMenu(nullptr);
    menu_.reset();
}

QMenu* QtTrayIcon::OpenMenu() const { return menu_ != nullptr && menu_->isVisible() ? menu_.get() : nullptr; }

void QtTrayIcon::PrepareMenu() {
    const bool tracking = hooks_.currentMode && hooks_.currentMode() == kTrayTrackingMode;
    UpdateTrayMenu(*menu_, hooks_.strings, tracking, hooks_.commandEnabled);
    CustomizeMenu(*menu_);
}

bool QtTrayIcon::Create(const std::string& tip) {
    // Without a tray host the icon is made anyway and waits: a panel started with the session
    // often comes up after the program, and the host check adds the icon when it does.
    usable_ = true;
    tip_ = CutTrayText(tip, kTrayTipCharacters);
    icon_ = new QSystemTrayIcon(hooks_.icon, this);
    icon_->setToolTip(tip_);
    connect(icon_, &QSystemTrayIcon::activated, this, &QtTrayIcon::OnActivated);

    // One menu for the life of the icon, given to the host as its context menu (a
    // StatusNotifierItem host exports it and places it itself) and brought up to date before
    // every opening, wherever it opens from.
    menu_ = BuildTrayMenu(hooks_.strings, false, hooks_.postCommand);
    connect(menu_.get(), &QMenu::aboutToShow, this, &QtTrayIcon::PrepareMenu);
    icon_->setContextMenu(menu_.get());

    // A single click opens the menu only when no second click follows, so that a double click
    // restores the window instead of opening the menu under the pointer.
    singleClick_ = new QTimer(this);
    singleClick_->setSingleShot(true);
    connect(singleClick_, &QTimer::timeout, this, [this] { Notify(kTrayIconId, kTrayLeftButtonUp); });

    Add();
    hostAvailable_ = !absent_;
    hostCheck_ = new QTimer(this);
    connect(hostCheck_, &QTimer::timeout, this, &QtTrayIcon::CheckTrayHost);
    hostCheck_->start(hooks_.hostCheckMs);
    return true;
}

bool QtTrayIcon::Add() {
    icon_->setToolTip(tip_);
    icon_->show();
    const bool present = QSystemTrayIcon::isSystemTrayAvailable();
    absent_ = notShown_ = reAddPending_ = !present;
    return present;
}

bool QtTrayIcon::HostPresent() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool QtTrayIcon::IsShown() const {
    return usable_ && !absent_ && !notShown_ && QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayIcon::RetryAdd() {
    if (!absent_) Remove();
    if (usable_) {
        if (Add()) {
            notShown_ = absent_ = false;
        } else {
            reAddPending_ = true;
        }
    }
    return !absent_;
}

bool QtTrayIcon::Remove() {
    reAddPending_ = false;
    if (!usable_ || absent_) return true;
    icon_->hide();
    notShown_ = absent_ = true;
    return absent_;
}

void QtTrayIcon::ReAdd() {
    if (!reAddPending_) return;
    icon_->hide();
    Add();
}

void QtTrayIcon::CheckTrayHost() {
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (available && !hostAvailable_) {
        // A tray host (re)appeared: bring back an icon that was shown or still waits for a
        // retry. One that was removed on purpose stays away.
        if (!notShown_ || reAddPending_) {
            reAddPending_ = true;
            ReAdd();
        }
    }
    hostAvailable_ = available;
}

void QtTrayIcon::HideIntoTray() {
    // Hidden, the window leaves the screen and the taskbar; the icon brings it back.
    if (hooks_.mainWindow) hooks_.mainWindow->hide();
}

void QtTrayIcon::BringBackFromTray() {
    QWidget* window = hooks_.mainWindow;
    if (window == nullptr) return;
    window->showMaximized();
    window->repaint();
    window->raise();
    window->activateWindow();
}

void QtTrayIcon::SetTip(const std::string& tip) {
    if (!usable_) return;
    tip_ = CutTrayText(tip, kTrayTipCharacters);
    // While the icon is not shown only the stored tip changes; the next add carries it.
    if (!notShown_) icon_->setToolTip(tip_);
}

void QtTrayIcon::ShowBalloon(const std::string& title, const std::string& text, int seconds) {
    const QString cutTitle = CutTrayText(title, kBalloonTitleCharacters);
    const QString cutText = CutTrayText(text, kBalloonTextCharacters);
    const int ms = seconds > 0 ? seconds * 1000 : 0;
    // Queued to this object's (the main) thread; the text copies travel with the call.
    QMetaObject::invokeMethod(
        this,
        [this, cutTitle, cutText, ms] {
            if (balloons_ && usable_ && !notShown_) {
                icon_->showMessage(cutTitle, cutText, QSystemTrayIcon::NoIcon, ms);
            }
        },
        Qt::QueuedConnection);
}

void QtTrayIcon::OnNotify(std::uintptr_t iconId, std::intptr_t mouseMessage) {
    Notify(iconId, mouseMessage);
}

int QtTrayIcon::Notify(std::uintptr_t iconId, std::intptr_t mouseMessage) {
    if (iconId != static_cast<std::uintptr_t>(kTrayIconId) || !hooks_.postCommand) return 0;
    switch (mouseMessage) {
        case kTrayLeftButtonUp:
        case kTrayRightButtonUp:
            // aboutToShow brings the menu up to date before it shows.
            if (menu_ != nullptr) menu_->popup(QCursor::pos());
            break;
        case kTrayLeftDoubleClick:
            if (hooks_.mainWindow) hooks_.mainWindow->activateWindow();
            hooks_.postCommand(kTrayDefaultCommand);
            break;
        default:
            break;
    }
    return 1;
}

void QtTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            singleClick_->start(QApplication::doubleClickInterval());
            break;
        case QSystemTrayIcon::DoubleClick:
            singleClick_->stop();
            Notify(kTrayIconId, kTrayLeftDoubleClick);
            break;
        case QSystemTrayIcon::Context:
            // The host (or Qt for an embedded icon) opens the context menu itself.
            singleClick_->stop();
            break;
        default:
            break;
    }
}

TrayCreation CreateQtTrayIcon(const std::string& tip, TrayIconHooks hooks) {
    TrayCreation creation;
    // A platform without a desktop (off-screen, minimal) never gets a tray host to wait for.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        creation.impossible = true;
        return creation;
    }
    auto icon = std::make_unique<QtTrayIcon>(std::move(hooks));
    if (!icon->Create(tip)) {
        creation.impossible = true;
        return creation;
    }
    creation.icon = std::move(icon);
    return creation;
}

}  // namespace zp
