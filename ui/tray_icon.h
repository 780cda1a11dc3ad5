// The notification-area icon on QSystemTrayIcon: its tip names the product and the mode, its
// menu (102) offers the main commands (it is the icon's context menu, so a StatusNotifierItem
// host shows it itself, and it is brought up to date each time before it opens), a double click brings the main window back, and it
// carries the slow-sensor balloon of tracking. The icon comes back by itself when the tray host
// (panel) restarts.
//
// Main thread only, except ShowBalloon, which any thread may call: the balloon is handed to the
// main thread and shown there.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/desktop.h"
#include "text/string_table.h"

class QMenu;
class QTimer;

namespace zp {

inline constexpr int kTrayIconId = 102;
inline constexpr std::size_t kTrayTipCharacters = 127;
inline constexpr std::size_t kBalloonTitleCharacters = 64;
inline constexpr std::size_t kBalloonTextCharacters = 256;

// The mouse messages OnNotify understands (wParam of the tray callback).
inline constexpr std::intptr_t kTrayLeftButtonUp = 0x0202;
inline constexpr std::intptr_t kTrayLeftDoubleClick = 0x0203;
inline constexpr std::intptr_t kTrayRightButtonUp = 0x0205;

inline constexpr std::uint32_t kTrayDefaultCommand = 40002;  // restore
inline constexpr std::uint32_t kTrayTrackCommand = 40006;    // only in the tracking mode
inline constexpr int kTrayTrackingMode = 8;

struct TrayIconHooks {
    QPointer<QWidget> mainWindow;                    // hidden into the tray and brought back
    std::function<void(std::uint32_t)> postCommand;  // WM_COMMAND to the main window
    std::function<int()> currentMode;                // the mode machine's mode
    // Whether a command may be chosen now, by the main menu's rules; null: always.
    std::function<bool(std::uint32_t)> commandEnabled;
    const StringTable* strings = nullptr;            // menu texts by command id; null: built-in
    QIcon icon;                                      // the application icon
    int hostCheckMs = 1000;                          // how often a vanished tray host is looked for
};

// Menu 102 with its default item and the Track Spot item enabled only while tracking. A chosen
// item calls onCommand with its command id.
std::unique_ptr<QMenu> BuildTrayMenu(const StringTable* strings, bool tracking,
                                     const std::function<void(std::uint32_t)>& onCommand);

// Brings a tray menu up to date: texts from the strings, Track Spot only while tracking, every
// other item as `enabled` says (null: enabled).
void UpdateTrayMenu(QMenu& menu, const StringTable* strings, bool tracking,
                    const std::function<bool(std::uint32_t)>& enabled);

// The first `limit` UTF-16 units of a text, never splitting a surrogate pair.
QString CutTrayText(const std::string& utf8, std::size_t limit);

class QtTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT

public:
    explicit QtTrayIcon(TrayIconHooks hooks, QObject* parent = nullptr);
    ~QtTrayIcon() override;

    // Adds the icon, or, while no tray host runs, prepares it to be added when one comes up.
    bool Create(const std::string& tip);
    bool IsUsable() const { return usable_; }

    bool IsShown() const override;
    bool HostPresent() const override;
    bool RetryAdd() override;
    bool Remove();
    void HideIntoTray() override;
    void BringBackFromTray() override;
    void SetTip(const std::string& tip) override;
    void ShowBalloon(const std::string& title, const std::string& text, int seconds) override;
    void OnNotify(std::uintptr_t iconId, std::intptr_t mouseMessage) override;
    // OnNotify with its answer: 1 when the notification was for this icon and handled.
    int Notify(std::uintptr_t iconId, std::intptr_t mouseMessage);

    // For tests and the desktop layer.
    QSystemTrayIcon* SystemIcon() const { return icon_; }
    // The icon's menu, also handed to the tray host; OpenMenu only while it shows.
    QMenu* Menu() const { return menu_.get(); }
    QMenu* OpenMenu() const;
    QString Tip() const { return tip_; }
    bool ReAddPending() const { return reAddPending_; }

protected:
    // A hook to change the menu before it shows; the default leaves it alone.
    virtual void CustomizeMenu(QMenu& /*menu*/) {}

private:
    bool Add();
    void ReAdd();
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void CheckTrayHost();
    void PrepareMenu();

    TrayIconHooks hooks_;
    QSystemTrayIcon* icon_ = nullptr;
    QTimer* hostCheck_ = nullptr;
    QTimer* singleClick_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QString tip_;
    bool usable_ = false;
    bool absent_ = true;
    bool notShown_ = true;
    bool reAddPending_ = false;
    bool balloons_ = false;
    bool hostAvailable_ = false;
};

// The factory the desktop layer calls when start-up asks for the icon. A desktop without a tray
// host yet gives an icon that is not shown; start-up waits for the host and gives up after that.
TrayCreation CreateQtTrayIcon(const std::string& tip, TrayIconHooks hooks);

}  // namespace zp
