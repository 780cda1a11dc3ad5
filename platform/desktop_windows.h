// The program's two windows on Qt: the main window ("zorvanePennixClass": menu 101, white
// client area painted by the logic) and the overlay ("zorvanePennixClassGain": full-screen,
// topmost, owned by the main window). They turn their events into calls on a WindowHost.
#pragma once

#include <QMainWindow>
#include <QWidget>
#include <cstdint>
#include <map>

#include "platform/menus.h"

class QAction;

namespace zp {

class StringTable;

// A menu item's text in the active language: the language pack's text by command id with the
// program's key label after a tab, else the built-in English text.
QString MenuItemText(const resources::MenuItem& item, const StringTable& strings);

class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual bool Deliver(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual void PaintMainWindow(QPainter& painter, QSize client) = 0;
    virtual void PaintOverlayWindow(QPainter& painter, QSize client) = 0;
    virtual void KeyEvent(QKeyEvent* event, bool down) = 0;
    virtual void WindowStateChanged(Qt::WindowStates before) = 0;
    virtual void VisibilityChanged() = 0;
    virtual void PointerOver() = 0;  // the pointer moved over the client area
    virtual void CloseRequested() = 0;
};

class ClientArea : public QWidget {
    Q_OBJECT

public:
    ClientArea(WindowHost& host, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void Button(QMouseEvent* event, std::uint32_t left, std::uint32_t right);
    WindowHost& host_;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(WindowHost& host);

    ClientArea* Client() const { return client_; }
    QAction* Action(std::uint32_t command) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenu();

    WindowHost& host_;
    ClientArea* client_ = nullptr;
    std::map<std::uint32_t, QAction*> actions_;
};

class OverlayWindow : public QWidget {
    Q_OBJECT

public:
    OverlayWindow(WindowHost& host, QWidget* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    WindowHost& host_;
};

}  // namespace zp
