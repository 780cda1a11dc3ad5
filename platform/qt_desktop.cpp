// The desktop on Qt: its making and ending, and the hand-over of work to the main thread.
#include "platform/qt_desktop.h"

#include <QApplication>
#include <QMetaObject>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include "app/window_messages.h"
#include "platform/x11_connection_loss.h"
#include "platform/x11_hot_key.h"

namespace zp {

QtDesktop::QtDesktop(QObject* parent) : QObject(parent), mainCall_(queue_) {
    hotKey_ = new X11HotKey(this);
    connect(hotKey_, &X11HotKey::Pressed, this,
            [this](int id) { Deliver(WM_HOTKEY, static_cast<uintptr_t>(id), 0); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Every monitor counts: the pen screen may be any of them, and the layout maps the
        // uinput pointer.
        connect(gui, &QGuiApplication::primaryScreenChanged, this, [this] { OnScreensChanged(); });
        connect(gui, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            WatchScreen(screen);
            OnScreensChanged();
        });
        connect(gui, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
            watchedScreens_.erase(screen);
            // Qt still lists the screen while it announces its removal.
            QMetaObject::invokeMethod(this, [this] { OnScreensChanged(); }, Qt::QueuedConnection);
        });
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager& /*manager*/) { EndSession(true); });
    }
    for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
    ChoosePenScreen();
    RefreshMetrics();
    // A lost X server on one of our own connections ends the program the orderly way, on the
    // main thread, whichever thread noticed it.
    SetX11ConnectionLossHandler([this] {
        QMetaObject::invokeMethod(this, [this] { EndSession(false); }, Qt::QueuedConnection);
    });
}

QtDesktop::~QtDesktop() {
    SetX11ConnectionLossHandler({});
    mainCall_.Cancel();
    for (auto& [id, timer] : timers_) {
        delete timer;
    }
    timers_.clear();
    delete overlay_;
    delete mainWindow_;
    for (const QPointer<QWidget>& window : retired_) {
        delete window.data();  // null when the loop has deleted it already
    }
}


bool QtDesktop::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return events_ == nullptr ? true : events_->Handle(message, wParam, lParam);
}

void QtDesktop::RunOnMain(std::function<void()> work) {
    if (MainThreadCall::OnMainThread()) {
        work();
    } else {
        queue_.Push(std::move(work));
    }
}

void QtDesktop::CallOnMain(const std::function<void()>& work) {
    constexpr int kCancelled = -1;
    mainCall_.Run(
        [&work] {
            work();
            return 0;
        },
        kCancelled);
}

void QtDesktop::BringForwardForSecondStart() {
    if (mainWindow_ == nullptr) {
        return;
    }
    if (minimized_ || !visible_) {
        Deliver(WM_COMMAND, CmdRestore, 0);
    }
    if (mainWindow_ != nullptr) {
        Activate();
    }
}

void QtDesktop::EndSession(bool logOff) {
    Deliver(WM_ENDSESSION, 1, logOff ? ENDSESSION_LOGOFF : 0);
    // The logic shut down and posts no quit for this message: the process ends here.
    QCoreApplication::exit(0);
}

}  // namespace zp
