// The desktop on Qt: keys, hot keys, the cursor and the window events the logic hears of.
#include "platform/qt_desktop.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/window_messages.h"
#include "platform/key_codes.h"
#include "platform/x11_hot_key.h"

namespace zp {

namespace {

// Qt's X11 platform plugin is named xcb.
bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

void QtDesktop::KeyEvent(QKeyEvent* event, bool down) {
    const uint32_t key = VirtualKeyOf(event->key());
    Qt::KeyboardModifiers modifiers = event->modifiers();
    // A modifier's own event reports the state before it: correct it by the event.
    const std::pair<uint32_t, Qt::KeyboardModifier> own[] = {
        {VK_SHIFT, Qt::ShiftModifier}, {VK_CONTROL, Qt::ControlModifier}, {VK_MENU, Qt::AltModifier}};
    for (const auto& [vk, flag] : own) {
        if (key == vk) {
            modifiers.setFlag(flag, down);
        }
    }
    // Stored before the key-0 check, so off X11 IsKeyDown still sees modifier changes from keys
    // that are otherwise ignored.
    keyModifiers_ = modifiers;
    if (key == 0) {
        // Ignoring the event lets Qt pass a key with no virtual-key code on to the widget's
        // parent.
        event->ignore();
        return;
    }
    if (down) {
        // keysDown_ is a set, so auto-repeated presses insert once, yet each one is still
        // delivered as WM_KEYDOWN.
        keysDown_.insert(key);
    } else if (!event->isAutoRepeat()) {
        keysDown_.erase(key);
    } else {
        // The logic therefore sees a single WM_KEYUP, at the real release.
        return;  // the releases between auto-repeated presses
    }
    Deliver(down ? WM_KEYDOWN : WM_KEYUP, key, 0);
}

bool QtDesktop::IsKeyDown(uint32_t virtualKey) const {
    // On X11 the server knows the modifiers even when the last key went to another window.
    const Qt::KeyboardModifiers modifiers =
        OnX11() ? QGuiApplication::queryKeyboardModifiers() : keyModifiers_;
    switch (virtualKey) {
        case VK_SHIFT: return modifiers.testFlag(Qt::ShiftModifier);
        case VK_CONTROL: return modifiers.testFlag(Qt::ControlModifier);
        case VK_MENU: return modifiers.testFlag(Qt::AltModifier);
        // Other keys depend on keysDown_, which only key events reaching our windows update.
        default: return keysDown_.count(virtualKey) != 0;
    }
}

void QtDesktop::PointerOver() {
    // Cleared before delivery so that SetCursor, if the logic calls it while handling
    // WM_SETCURSOR, can mark that a cursor was chosen.
    cursorSet_ = false;
    Deliver(WM_SETCURSOR, 0, 0);
    // Checking cursor_ avoids setting the arrow again on every pointer move.
    if (!cursorSet_ && mainWindow_ != nullptr && cursor_ != CursorKind::Arrow) {
        // Default processing: the class cursor, the arrow.
        cursor_ = CursorKind::Arrow;
        mainWindow_->Client()->setCursor(Qt::ArrowCursor);
    }
}

void QtDesktop::SetCursor(CursorKind cursor) {
    cursorSet_ = true;
    cursor_ = cursor;
    // Only Wait has its own shape; every other CursorKind shows the arrow.
    const Qt::CursorShape shape = cursor == CursorKind::Wait ? Qt::WaitCursor : Qt::ArrowCursor;
    // Both windows get the same shape, and a window that does not exist is skipped.
    if (mainWindow_ != nullptr) {
        mainWindow_->Client()->setCursor(shape);
    }
    if (overlay_ != nullptr) {
        overlay_->setCursor(shape);
    }
}

void QtDesktop::Beep() { QApplication::beep(); }

bool QtDesktop::RegisterHotKey(int id, uint32_t modifiers, uint32_t virtualKey) {
    return hotKey_->Register(id, modifiers, virtualKey);
}

void QtDesktop::UnregisterHotKey(int id) { hotKey_->Unregister(id); }

void QtDesktop::CloseRequested() { Deliver(WM_CLOSE, 0, 0); }

void QtDesktop::VisibilityChanged() {
    if (mainWindow_ == nullptr) {
        return;
    }
    // Stored in atomics so the state can be read from any thread.
    minimized_ = mainWindow_->isMinimized();
    visible_ = mainWindow_->isVisible();
}

void QtDesktop::WindowStateChanged(Qt::WindowStates before) {
    if (mainWindow_ == nullptr) {
        return;
    }
    VisibilityChanged();
    // Changes made through ApplyState are ours and are not reported as system commands, but
    // visibility is refreshed either way.
    if (applyingState_) {
        return;
    }
    const Qt::WindowStates now = mainWindow_->windowState();
    uintptr_t command = 0;
    // Minimise changes are tested first: maximised to minimised gives SC_MINIMIZE, and minimised
    // back to maximised gives SC_RESTORE rather than SC_MAXIMIZE.
    if (now.testFlag(Qt::WindowMinimized) && !before.testFlag(Qt::WindowMinimized)) {
        command = SC_MINIMIZE;
    } else if (before.testFlag(Qt::WindowMinimized) && !now.testFlag(Qt::WindowMinimized)) {
        command = SC_RESTORE;
    } else if (now.testFlag(Qt::WindowMaximized) && !before.testFlag(Qt::WindowMaximized)) {
        command = SC_MAXIMIZE;
    } else if (before.testFlag(Qt::WindowMaximized) && !now.testFlag(Qt::WindowMaximized)) {
        command = SC_RESTORE;
    }
    if (command == 0) {
        return;
    }
    // Cleared before delivery so that any minimise, hide or show by the logic while it handles the
    // command can be noticed afterwards.
    logicMovedWindow_ = false;
    // True means default processing, and the change made by the window system stands.
    const bool defaultProcessing = Deliver(WM_SYSCOMMAND, command, 0);
    if (!defaultProcessing && !logicMovedWindow_ && mainWindow_ != nullptr) {
        // Swallowed (a minimise while busy): the window goes back to how it was.
        ApplyState(before);
        // A window that was not minimised before is shown again, since undoing a minimise may
        // leave it hidden.
        if (!before.testFlag(Qt::WindowMinimized)) {
            mainWindow_->show();
        }
        VisibilityChanged();
    }
}

}  // namespace zp
