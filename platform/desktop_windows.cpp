/*
 * Puts the program's windows on Qt and turns every Qt event they get into a call on the WindowHost
 * they were built with, mostly as classic window messages through Deliver. ClientArea paints white
 * and then lets the host paint, and sends mouse buttons as button messages. MainWindow builds its
 * menu bar from resources::kMainMenu, keeps each command's action by command id, and forwards
 * keys, close requests and state and visibility changes. OverlayWindow paints and forwards keys
 * the same way. What a message does is decided by the host, not here.
 */
#include "platform/desktop_windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include "app/window_messages.h"
#include "platform/app_icon.h"
#include "platform/menus.h"
#include "text/language_module.h"

namespace zp {

ClientArea::ClientArea(WindowHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("client"));
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive with no button held, so the host hears of every pointer move over
    // the client area.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ClientArea::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    host_.PaintMainWindow(painter, size());
}

// Only the left and right buttons are delivered; middle and extra buttons are dropped. wParam and
// lParam are always 0, so the message carries no pointer position.
void ClientArea::Button(QMouseEvent* event, std::uint32_t left, std::uint32_t right) {
    if (event->button() == Qt::LeftButton) {
        host_.Deliver(left, 0, 0);
    } else if (event->button() == Qt::RightButton) {
        host_.Deliver(right, 0, 0);
    }
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    Button(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) { Button(event, WM_LBUTTONUP, WM_RBUTTONUP); }

void ClientArea::mouseDoubleClickEvent(QMouseEvent* event) {
    // As on the classic desktop: the second press of a double click is a double-click message.
    if (event->button() == Qt::LeftButton) {
        host_.Deliver(WM_LBUTTONDBLCLK, 0, 0);
    } else if (event->button() == Qt::RightButton) {
        // A right double click has no double-click message: its second press goes out as a plain
        // right-button press.
        host_.Deliver(WM_RBUTTONDOWN, 0, 0);
    }
}

void ClientArea::mouseMoveEvent(QMouseEvent* /*event*/) { host_.PointerOver(); }

void ClientArea::enterEvent(QEnterEvent* /*event*/) { host_.PointerOver(); }

MainWindow::MainWindow(WindowHost& host) : host_(host) {
    setObjectName(QStringLiteral("zorvanePennixClass"));
    setWindowTitle(QStringLiteral("ZorvanePen"));
    setWindowIcon(AppIcon());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // The client area is a child of the window and becomes its central widget, so Qt deletes it
    // with the window.
    client_ = new ClientArea(host_, this);
    setCentralWidget(client_);
    BuildMenu();
}

// With a language-pack text for the command id, the result is that text, then a tab and the key
// label taken from the built-in text when it has one; without one the built-in text is used whole,
// key label included.
QString MenuItemText(const resources::MenuItem& item, const StringTable& strings) {
    const int id = static_cast<int>(item.command);
    if (!strings.Has(id)) {
        return QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
    }
    // A language pack gives the item without its key label; the label is the program's own.
    QString text = QString::fromStdString(strings.Text(id));
    const std::string_view label = resources::AcceleratorLabel(item.text);
    if (!label.empty()) {
        text += QLatin1Char('\t') + QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    }
    return text;
}

void MainWindow::BuildMenu() {
    for (const resources::Submenu& submenu : resources::kMainMenu) {
        // The string table is asked for again for each submenu and each item; a title without a
        // pack text falls back to the built-in one.
        const StringTable& strings = ActiveStringTable();
        QMenu* menu = menuBar()->addMenu(
            strings.Has(submenu.titleId)
                ? QString::fromStdString(strings.Text(submenu.titleId))
                : QString::fromUtf8(submenu.title.data(), static_cast<qsizetype>(submenu.title.size())));
        // Menus and actions get names built from their ids ("menu<titleId>", "command<command>"),
        // so they can be looked up by name.
        menu->setObjectName(QStringLiteral("menu%1").arg(submenu.titleId));
        // WM_INITMENU: the logic enables the items before the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this] { host_.Deliver(WM_INITMENU, 0, 0); });
        for (const resources::MenuItem& item : submenu.items) {
            // Command 0 marks a separator, which gets no action and no entry in actions_.
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            // The text after the tab is shown as the key; no shortcut is registered, because
            // the window procedure decides what a key does (and when it only beeps).
            QAction* action = menu->addAction(MenuItemText(item, ActiveStringTable()));
            action->setObjectName(QStringLiteral("command%1").arg(item.command));
            const std::uint32_t command = item.command;
            connect(action, &QAction::triggered, this,
                    [this, command] { host_.Deliver(WM_COMMAND, command, 0); });
            // A command id that appears twice keeps only its last action here, though both actions
            // still deliver the command.
            actions_[command] = action;
        }
    }
}

QAction* MainWindow::Action(std::uint32_t command) const {
    auto it = actions_.find(command);
    // Null for any id without an action, separators included.
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::keyPressEvent(QKeyEvent* event) { host_.KeyEvent(event, true); }

void MainWindow::keyReleaseEvent(QKeyEvent* event) { host_.KeyEvent(event, false); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // The logic asks first; it destroys the window itself when the user agrees.
    event->ignore();
    host_.CloseRequested();
}

void MainWindow::changeEvent(QEvent* event) {
    // The base handler runs first; the host gets the states from before the change and can read
    // the new ones from the window.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        host_.WindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    // Called after Qt's own show handling, and the same after hide, so the host sees the window's
    // new visibility.
    QMainWindow::showEvent(event);
    host_.VisibilityChanged();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    host_.VisibilityChanged();
}

OverlayWindow::OverlayWindow(WindowHost& host, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), host_(host) {
    setObjectName(QStringLiteral("zorvanePennixClassGain"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("ZorvanePen"));
}

void OverlayWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Same order as the client area: a white background first, then whatever the host paints over
    // it.
    host_.PaintOverlayWindow(painter, size());
}

void OverlayWindow::keyPressEvent(QKeyEvent* event) { host_.KeyEvent(event, true); }

void OverlayWindow::keyReleaseEvent(QKeyEvent* event) { host_.KeyEvent(event, false); }

}  // namespace zp
