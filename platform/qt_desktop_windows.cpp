// The desktop on Qt: the main window, the overlay window and the splash.
#include "platform/qt_desktop.h"

#include <QAction>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "app/window_messages.h"

namespace zp {

namespace {

// Returned by CreateOverlayWindow when there is no main window to own the overlay.
constexpr int kNoWindowError = 1400;  // the classic "invalid window handle" code

}  // namespace

// ---- Main window --------------------------------------------------------------------------

int QtDesktop::CreateMainWindow() {
    // A second call keeps the existing window and its geometry and still reports 0.
    if (mainWindow_ != nullptr) {
        return 0;
    }
    mainWindow_ = new MainWindow(*this);
    // The pointer is cleared only if it still names the destroyed window. After DestroyMainWindow
    // has already cleared it, the late destroyed signal changes nothing.
    connect(mainWindow_, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == mainWindow_) {
            mainWindow_ = nullptr;
        }
    });
    // Metrics are refreshed first, so the window starts out covering the pen screen's current work
    // area.
    RefreshMetrics();
    mainWindow_->setGeometry(OnPenScreen(Metrics().workArea));
    return 0;
}

void QtDesktop::DestroyMainWindow() {
    // Timers are stopped and dropped even when there is no window, because each one delivers to
    // the window.
    for (auto& [id, timer] : timers_) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.clear();
    if (mainWindow_ == nullptr) {
        return;
    }
    MainWindow* window = mainWindow_;
    mainWindow_ = nullptr;
    window->hide();
    // Later: this may run inside one of the window's own event handlers.
    window->deleteLater();
    retired_.emplace_back(window);
    // A destroyed window counts as neither minimised nor visible for IsMinimized and IsVisible.
    minimized_ = false;
    visible_ = false;
}

bool QtDesktop::MainWindowExists() const { return mainWindow_ != nullptr; }

void QtDesktop::SetTitle(const std::string& title) {
    if (mainWindow_ != nullptr) {
        mainWindow_->setWindowTitle(QString::fromStdString(title));
    }
}

// Precondition: mainWindow_ is not null. The flag is true only for the span of the state change.
void QtDesktop::ApplyState(Qt::WindowStates state) {
    applyingState_ = true;
    mainWindow_->setWindowState(state);
    applyingState_ = false;
}

void QtDesktop::ShowMaximized() {
    if (mainWindow_ == nullptr) {
        return;
    }
    // Set and left set, marking that the logic moved the window.
    logicMovedWindow_ = true;
    applyingState_ = true;
    mainWindow_->showMaximized();
    applyingState_ = false;
    // Called after the state change, so it sees the new state.
    VisibilityChanged();
}

void QtDesktop::Minimize() {
    if (mainWindow_ == nullptr) {
        return;
    }
    logicMovedWindow_ = true;
    applyingState_ = true;
    mainWindow_->showMinimized();
    applyingState_ = false;
    VisibilityChanged();
}

void QtDesktop::Hide() {
    if (mainWindow_ == nullptr) {
        return;
    }
    logicMovedWindow_ = true;
    // Unlike the other state changes, hiding does not set applyingState_.
    mainWindow_->hide();
    VisibilityChanged();
}

void QtDesktop::SetTopmost(bool topmost) {
    if (mainWindow_ == nullptr ||
        mainWindow_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) {
        return;
    }
    // Changing the flag re-creates the native window hidden: show it again as it was.
    const bool wasVisible = mainWindow_->isVisible();
    const Qt::WindowStates state = mainWindow_->windowState();
    applyingState_ = true;
    mainWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    // A window that was hidden stays hidden with its new flag.
    if (wasVisible) {
        mainWindow_->setWindowState(state);
        mainWindow_->show();
    }
    applyingState_ = false;
    VisibilityChanged();
}

void QtDesktop::Activate() {
    if (mainWindow_ == nullptr) {
        return;
    }
    mainWindow_->raise();
    mainWindow_->activateWindow();
    // Keyboard focus goes to the client area, not to the frame.
    mainWindow_->Client()->setFocus();
}

void QtDesktop::MoveMainWindow(const DesktopRect& rect) {
    if (mainWindow_ != nullptr) {
        mainWindow_->setGeometry(OnPenScreen(rect));
    }
}

DesktopSize QtDesktop::MainClientSize() const {
    if (mainWindow_ == nullptr) {
        return {};
    }
    const ClientArea* client = mainWindow_->Client();
    // The client's own ratio converts its size, so the logic gets device pixels.
    const QSize size = LogicalToDeviceSize(client->size(), client->devicePixelRatioF());
    return {size.width(), size.height()};
}

bool QtDesktop::MainClientOrigin(int& x, int& y) const {
    // The same mutex guards penScale_, which PenScale reads under it as well.
    std::lock_guard lock(originMutex_);
    // On the main thread the window's present geometry is read; other threads get the value
    // last read there (every paint of the main window reads it).
    if (mainWindow_ != nullptr && QThread::currentThread() == thread()) {
        clientOrigin_ = mainWindow_->Client()->mapToGlobal(QPoint(0, 0));
        originKnown_ = true;
    }
    if (!originKnown_) {
        return false;
    }
    // Relative to the pen screen in its device pixels, like every position the logic sees.
    const QPoint device = LogicalToDevice(clientOrigin_, penScale_);
    x = device.x() - penScale_.origin.x();
    y = device.y() - penScale_.origin.y();
    return true;
}

bool QtDesktop::IsMinimized() const { return minimized_; }

bool QtDesktop::IsVisible() const { return visible_; }

void QtDesktop::Invalidate() {
    // Through RunOnMain, so any thread may ask. The window is checked when the call runs, not when
    // it is asked.
    RunOnMain([this] {
        if (mainWindow_ != nullptr) {
            mainWindow_->Client()->update();
        }
    });
}

void QtDesktop::InvalidateRect(const DesktopRect& rect) {
    RunOnMain([this, rect] {
        if (mainWindow_ != nullptr) {
            ClientArea* client = mainWindow_->Client();
            // The rectangle is relative to the client, so only the ratio converts it and there is
            // no origin shift.
            client->update(DeviceToLogicalCovering(ToQRect(rect), {QPoint(), client->devicePixelRatioF()}));
        }
    });
}

void QtDesktop::RepaintNow() {
    // Runs through mainCall_, the same path ShowMessageBox uses. Its result is discarded.
    mainCall_.Run(
        [this] {
            if (mainWindow_ != nullptr && mainWindow_->isVisible()) {
                mainWindow_->Client()->repaint();
            }
            return 0;
        },
        0);
}

void QtDesktop::EnableMenuItem(uint32_t commandId, bool enabled) {
    if (mainWindow_ == nullptr) {
        return;
    }
    if (QAction* action = mainWindow_->Action(commandId)) {
        action->setEnabled(enabled);
    }
}

// ---- Overlay window -----------------------------------------------------------------------

int QtDesktop::CreateOverlayWindow(const DesktopRect& rect) {
    // The overlay is created as a child of the main window, so it cannot exist without one.
    if (mainWindow_ == nullptr) {
        return kNoWindowError;
    }
    if (overlay_ == nullptr) {
        overlay_ = new OverlayWindow(*this, mainWindow_);
        connect(overlay_, &QObject::destroyed, this, [this](QObject* gone) {
            if (gone == overlay_) {
                overlay_ = nullptr;
            }
        });
    }
    // Kept in device pixels, so PlaceWindowsOnPenScreen can put the overlay back after a screen
    // change.
    overlayRect_ = rect;
    overlay_->setGeometry(OnPenScreen(rect));
    // Created or moved hidden: only ShowOverlay makes it visible, even when it was showing before
    // this call.
    overlay_->hide();
    return 0;
}

void QtDesktop::DestroyOverlayWindow() {
    if (overlay_ != nullptr) {
        // Same order as DestroyMainWindow: the pointer is cleared first, so the destroyed handler
        // leaves overlay_ alone.
        QWidget* overlay = overlay_;
        overlay_ = nullptr;
        overlay->hide();
        overlay->deleteLater();
        retired_.emplace_back(overlay);
    }
}

bool QtDesktop::OverlayExists() const { return overlay_ != nullptr; }

void QtDesktop::ShowOverlay() {
    if (overlay_ != nullptr) {
        overlay_->show();
        overlay_->raise();
    }
}

void QtDesktop::HideOverlay() {
    // Unlike ShowOverlay, this goes through RunOnMain.
    RunOnMain([this] {
        if (overlay_ != nullptr) {
            overlay_->hide();
        }
    });
}

void QtDesktop::InvalidateOverlay() {
    RunOnMain([this] {
        if (overlay_ != nullptr) {
            overlay_->update();
        }
    });
}

void QtDesktop::MoveOverlayWindow(const DesktopRect& rect) {
    // Remembered even without an overlay window, for PlaceWindowsOnPenScreen.
    overlayRect_ = rect;
    if (overlay_ != nullptr) {
        overlay_->setGeometry(OnPenScreen(rect));
    }
}

// ---- Splash -------------------------------------------------------------------------------

bool QtDesktop::ShowSplash(const std::string& companyName) {
    // Without a maker, or with a failing one, the image is null and the call reports false. The
    // repaint lets PaintScreen draw the new state.
    splash_ = splashMaker_ ? splashMaker_(companyName) : QImage();
    Invalidate();
    return !splash_.isNull();
}

void QtDesktop::ReleaseSplash() {
    // An empty image makes PaintScreen fill the splash screen with its background only.
    splash_ = QImage();
    Invalidate();
}

}  // namespace zp
