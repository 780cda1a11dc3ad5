#include "platform/qt_desktop.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

#include "app/window_messages.h"
#include "platform/desktop_mouse_settings.h"
#include "platform/device_pixels.h"
#include "platform/document_types.h"
#include "platform/key_codes.h"
#include "platform/list_choice_dialog.h"
#include "platform/process_priority.h"
#include "platform/x11_connection_loss.h"
#include "platform/x11_hot_key.h"
#include "app/pen_screen.h"
#include "richtext/message_box.h"
#include "text/message_request.h"

namespace zp {
namespace {

constexpr int kNoWindowError = 1400;  // the classic "invalid window handle" code

bool IsRichText(const std::string& text) {
    // Only an explicit document start counts: a composed message may quote file names or
    // texts with angle brackets that must be shown as they are.
    return text.rfind("<qt>", 0) == 0 || text.rfind("<html", 0) == 0;
}

DesktopRect ToDesktopRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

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

// ---- Wiring helpers -----------------------------------------------------------------------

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

bool QtDesktop::TimerRunning(uint32_t id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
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

// ---- Main window --------------------------------------------------------------------------

int QtDesktop::CreateMainWindow() {
    if (mainWindow_ != nullptr) {
        return 0;
    }
    mainWindow_ = new MainWindow(*this);
    connect(mainWindow_, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == mainWindow_) {
            mainWindow_ = nullptr;
        }
    });
    RefreshMetrics();
    mainWindow_->setGeometry(OnPenScreen(Metrics().workArea));
    return 0;
}

void QtDesktop::DestroyMainWindow() {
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
    minimized_ = false;
    visible_ = false;
}

bool QtDesktop::MainWindowExists() const { return mainWindow_ != nullptr; }

void QtDesktop::SetTitle(const std::string& title) {
    if (mainWindow_ != nullptr) {
        mainWindow_->setWindowTitle(QString::fromStdString(title));
    }
}

void QtDesktop::ApplyState(Qt::WindowStates state) {
    applyingState_ = true;
    mainWindow_->setWindowState(state);
    applyingState_ = false;
}

void QtDesktop::ShowMaximized() {
    if (mainWindow_ == nullptr) {
        return;
    }
    logicMovedWindow_ = true;
    applyingState_ = true;
    mainWindow_->showMaximized();
    applyingState_ = false;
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
    const QSize size = LogicalToDeviceSize(client->size(), client->devicePixelRatioF());
    return {size.width(), size.height()};
}

bool QtDesktop::MainClientOrigin(int& x, int& y) const {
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
            client->update(DeviceToLogicalCovering(ToQRect(rect), {QPoint(), client->devicePixelRatioF()}));
        }
    });
}

void QtDesktop::RepaintNow() {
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
    overlayRect_ = rect;
    overlay_->setGeometry(OnPenScreen(rect));
    overlay_->hide();
    return 0;
}

void QtDesktop::DestroyOverlayWindow() {
    if (overlay_ != nullptr) {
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
    overlayRect_ = rect;
    if (overlay_ != nullptr) {
        overlay_->setGeometry(OnPenScreen(rect));
    }
}

// ---- Splash -------------------------------------------------------------------------------

bool QtDesktop::ShowSplash(const std::string& companyName) {
    splash_ = splashMaker_ ? splashMaker_(companyName) : QImage();
    Invalidate();
    return !splash_.isNull();
}

void QtDesktop::ReleaseSplash() {
    splash_ = QImage();
    Invalidate();
}

// ---- Messages and dialogs -----------------------------------------------------------------

QWidget* QtDesktop::OwnerOf(BoxOwner owner) const {
    QWidget* widget = nullptr;
    switch (owner) {
        case BoxOwner::MainWindow: widget = mainWindow_; break;
        case BoxOwner::OverlayWindow: widget = overlay_; break;
        case BoxOwner::CoverageWindow:
            // The coverage window could not be made: the main window takes its question.
            widget = coverageWindow_ != nullptr ? coverageWindow_.data() : mainWindow_;
            break;
        case BoxOwner::NoOwner: break;
    }
    // A hidden or minimised owner would hide its box with it.
    if (widget != nullptr && (!widget->isVisible() || widget->isMinimized())) {
        widget = nullptr;
    }
    return widget;
}

int QtDesktop::ShowBoxHere(const MessageBoxRequest& request) {
    MessageBoxOptions options;
    options.owner = OwnerOf(request.owner);
    options.caption = QString::fromStdString(request.caption);
    options.text = QString::fromStdString(request.text);
    options.richText = IsRichText(request.text);
    options.style = request.style | (request.topmost ? box_style::kTopmost : 0U);
    if (request.onHelp) {
        options.style |= box_style::kHelp;
        options.onHelp = request.onHelp;
    }
    options.countdownSeconds = request.countdownSeconds;
    options.countdownTickMs = countdownTickMs_;
    options.screenWidth = PenScreenGeometry().width();  // the body wraps to fit the pen screen
    options.details = QString::fromStdString(request.details);
    options.detailsCaption = QString::fromStdString(request.detailsCaption);
    for (const auto& [id, caption] : request.buttonCaptions) {
        options.buttonCaptions[id] = QString::fromStdString(caption);
    }
    // On the heap: the owner may be destroyed while the box runs, and takes the box with it.
    QPointer<MessageBox> box = new MessageBox(options);
    if (options.owner == nullptr && penScreen_ != nullptr) {
        // A box of no window comes up in the middle of the pen screen, where the user looks.
        box->adjustSize();
        QRect frame = box->frameGeometry();
        frame.moveCenter(penScreen_->geometry().center());
        box->move(frame.topLeft());
    }
    // Which message it shows, for whoever watches the boxes (the simulator's scripted user).
    box->setProperty("messageId", request.messageId);
    openBoxes_.insert(box.data());
    MessageBox* raw = box.data();
    const int result = box->exec();
    openBoxes_.erase(raw);
    delete box.data();
    return result;
}

int QtDesktop::ShowMessageBox(const MessageBoxRequest& request) {
    if (answerer_) {
        if (const std::optional<int> answer = answerer_(request)) {
            return *answer;
        }
    }
    return mainCall_.Run([this, request] { return ShowBoxHere(request); }, box::kNone);
}

int QtDesktop::RunDialog(DialogId dialog) {
    constexpr int kCancelled = 2;
    return dialogRunner_ ? dialogRunner_(dialog, mainWindow_) : kCancelled;
}

int QtDesktop::ChooseFromList(const std::string& title, const std::string& text,
                              const std::vector<std::string>& entries, const std::string& okText,
                              const std::string& cancelText) {
    if (listAnswerer_) {
        if (const std::optional<int> answer = listAnswerer_(entries)) return *answer;
    }
    return mainCall_.Run(
        [this, title, text, entries, okText, cancelText] {
            QStringList items;
            for (const std::string& entry : entries) items.push_back(QString::fromStdString(entry));
            return RunListChoiceDialog(mainWindow_, QString::fromStdString(title), QString::fromStdString(text), items,
                                       QString::fromStdString(okText), QString::fromStdString(cancelText));
        },
        -1);
}

void QtDesktop::OpenButtonTest() {
    if (buttonTestOpener_) {
        buttonTestOpener_(mainWindow_);
    }
}

int QtDesktop::OpenDocument(const std::string& path) {
    constexpr int kNotFound = 2;
    constexpr int kDenied = 5;
    constexpr int kNoApplication = 31;
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) {
        return kNotFound;
    }
    if (!info.isReadable()) {
        return kDenied;
    }
    if (!info.isFile() || !IsDocumentFile(path)) {
        return kNoApplication;  // not a document: nothing opens it
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 0
                                                                                  : kNoApplication;
}

// ---- Timers, posting, quitting ------------------------------------------------------------

bool QtDesktop::SetTimer(uint32_t id, uint32_t periodMs) {
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { Deliver(WM_TIMER, id, 0); });
    }
    timer->start(static_cast<int>(periodMs));
    return true;
}

void QtDesktop::KillTimer(uint32_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();  // the timer may be the one whose expiry is being handled
    timers_.erase(it);
}

void QtDesktop::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    queue_.Push([this, msg, wParam, lParam] {
        // Like a message to a destroyed window: nobody is left to take it.
        if (mainWindow_ != nullptr) {
            Deliver(msg, wParam, lParam);
        }
    });
}

void QtDesktop::PostQuit(int exitCode) {
    queue_.Push([exitCode] { QCoreApplication::exit(exitCode); });
}

void QtDesktop::CancelWaits() {
    mainCall_.Cancel();
    RunOnMain([this] {
        const std::set<MessageBox*> open = openBoxes_;
        for (MessageBox* box : open) {
            box->Cancel();
        }
    });
}

void QtDesktop::ResumeWaits() { mainCall_.Reset(); }

// ---- Input and feedback -------------------------------------------------------------------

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
    keyModifiers_ = modifiers;
    if (key == 0) {
        event->ignore();
        return;
    }
    if (down) {
        keysDown_.insert(key);
    } else if (!event->isAutoRepeat()) {
        keysDown_.erase(key);
    } else {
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
        default: return keysDown_.count(virtualKey) != 0;
    }
}

void QtDesktop::PointerOver() {
    cursorSet_ = false;
    Deliver(WM_SETCURSOR, 0, 0);
    if (!cursorSet_ && mainWindow_ != nullptr && cursor_ != CursorKind::Arrow) {
        // Default processing: the class cursor, the arrow.
        cursor_ = CursorKind::Arrow;
        mainWindow_->Client()->setCursor(Qt::ArrowCursor);
    }
}

void QtDesktop::SetCursor(CursorKind cursor) {
    cursorSet_ = true;
    cursor_ = cursor;
    const Qt::CursorShape shape = cursor == CursorKind::Wait ? Qt::WaitCursor : Qt::ArrowCursor;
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
    minimized_ = mainWindow_->isMinimized();
    visible_ = mainWindow_->isVisible();
}

void QtDesktop::WindowStateChanged(Qt::WindowStates before) {
    if (mainWindow_ == nullptr) {
        return;
    }
    VisibilityChanged();
    if (applyingState_) {
        return;
    }
    const Qt::WindowStates now = mainWindow_->windowState();
    uintptr_t command = 0;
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
    logicMovedWindow_ = false;
    const bool defaultProcessing = Deliver(WM_SYSCOMMAND, command, 0);
    if (!defaultProcessing && !logicMovedWindow_ && mainWindow_ != nullptr) {
        // Swallowed (a minimise while busy): the window goes back to how it was.
        ApplyState(before);
        if (!before.testFlag(Qt::WindowMinimized)) {
            mainWindow_->show();
        }
        VisibilityChanged();
    }
}

// ---- Painting -----------------------------------------------------------------------------

void QtDesktop::PaintScreen(QPainter& painter, const QRect& client, ScreenKind screen,
                            PaintColour background) {
    if (screen == ScreenKind::Splash) {
        painter.fillRect(client, ToQColor(background));
        if (!splash_.isNull()) {
            const QPoint origin((client.width() - splash_.width()) / 2,
                                (client.height() - splash_.height()) / 2);
            painter.drawImage(origin, splash_);
        }
        return;
    }
    if (screenPainter_) {
        screenPainter_(painter, client, screen, background);
        return;
    }
    painter.fillRect(client, ToQColor(background));
}

void QtDesktop::PaintMainWindow(QPainter& painter, QSize client) {
    if (events_ == nullptr) {
        return;
    }
    int originX = 0;
    int originY = 0;
    MainClientOrigin(originX, originY);  // refreshes the value other threads read
    // The logic paints in device pixels: a pattern's edge lies on the pixel it computed.
    const double ratio = painter.device()->devicePixelRatioF();
    const DevicePainting devicePixels(painter, ratio);
    QtCanvas canvas(painter, LogicalToDeviceSize(client, ratio),
                    [this](QPainter& p, const QRect& r, ScreenKind s, PaintColour b) {
                        PaintScreen(p, r, s, b);
                    });
    events_->Paint(canvas);
}

void QtDesktop::PaintOverlayWindow(QPainter& painter, QSize client) {
    if (events_ == nullptr) {
        return;
    }
    const double ratio = painter.device()->devicePixelRatioF();
    const DevicePainting devicePixels(painter, ratio);
    QtCanvas canvas(painter, LogicalToDeviceSize(client, ratio),
                    [this](QPainter& p, const QRect& r, ScreenKind s, PaintColour b) {
                        PaintScreen(p, r, s, b);
                    });
    events_->PaintOverlay(canvas);
}

// ---- Desktop facts ------------------------------------------------------------------------

void QtDesktop::WatchScreen(QScreen* screen) {
    if (screen == nullptr || !watchedScreens_.insert(screen).second) {
        return;
    }
    connect(screen, &QScreen::geometryChanged, this, &QtDesktop::OnScreensChanged);
    // A new scale factor (Xft.dpi) changes the logical sizes while the device ones stay.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &QtDesktop::OnScreensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, [this, screen] {
        if (screen == penScreen_) OnWorkAreaChanged();
    });
}

void QtDesktop::ChoosePenScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Each monitor in its own device pixels: the window system's layout, which the pointer
    // outputs address, whatever factor Qt scales a screen by.
    MonitorList monitors;
    for (const QScreen* screen : screens) {
        monitors.push_back({screen->name().toStdString(), ToDesktopRect(DeviceGeometry(screen)), screen == primary});
    }
    const std::optional<std::size_t> index = PenScreenIndex(monitors, penScreenName_);
    const PenArea area = index ? PenAreaOf(monitors, *index) : PenArea{};
    QScreen* chosen = index ? screens[static_cast<qsizetype>(*index)] : nullptr;
    const ScreenScale scale = ScaleOf(chosen);
    if (index && (area != penArea_ || monitors != monitors_ || scale.ratio != PenScale().ratio)) {
        std::string others;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (i != *index) others += "; " + DescribeMonitor(monitors[i]);
        }
        qInfo("zorvanepen: pen screen %s, scaled by %.2f%s", DescribeMonitor(monitors[*index]).c_str(), scale.ratio,
              others.c_str());
    }
    penScreen_ = chosen;
    penArea_ = area;
    monitors_ = std::move(monitors);
    {
        std::lock_guard lock(originMutex_);
        penScale_ = scale;
    }
    if (penAreaListener_) penAreaListener_(penArea_);
}

ScreenScale QtDesktop::PenScale() const {
    std::lock_guard lock(originMutex_);
    return penScale_;
}

QRect QtDesktop::OnPenScreen(const DesktopRect& rect) const {
    const ScreenScale scale = PenScale();
    return DeviceToLogical(ToQRect(rect).translated(scale.origin), scale);
}

QRect QtDesktop::PenScreenGeometry() const {
    if (penScreen_ != nullptr) return penScreen_->geometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry() : QRect();
}

QRect QtDesktop::PenScreenDeviceGeometry() const {
    return DeviceGeometry(penScreen_ != nullptr ? penScreen_.data() : QGuiApplication::primaryScreen());
}

void QtDesktop::SetPenAreaListener(std::function<void(const PenArea&)> listener) {
    penAreaListener_ = std::move(listener);
    if (penAreaListener_) penAreaListener_(penArea_);
}

MonitorList QtDesktop::Monitors() const { return monitors_; }

void QtDesktop::UsePenScreen(const std::string& name) {
    penScreenName_ = name;
    OnScreensChanged();
}

std::optional<std::string> QtDesktop::AskPenScreen(const MonitorList& monitors, const std::string& current) {
    if (!penScreenAsker_) return std::nullopt;
    return penScreenAsker_(monitors, current, mainWindow_ != nullptr && mainWindow_->isVisible() ? mainWindow_ : nullptr);
}

void QtDesktop::OnScreensChanged() {
    const MonitorList before = monitors_;
    const PenArea areaBefore = penArea_;
    const ScreenScale scaleBefore = PenScale();
    ChoosePenScreen();
    RefreshMetrics();
    if (mainWindow_ == nullptr) {
        return;
    }
    const ScreenScale scale = PenScale();
    const bool rescaled = scale.ratio != scaleBefore.ratio;
    if (scale.origin != scaleBefore.origin || penArea_.penScreen != areaBefore.penScreen || rescaled) {
        PlaceWindowsOnPenScreen();
    }
    // A new factor alone leaves every device size as it was; it is a display change all the same.
    if (MonitorLayoutChanged(before, monitors_) || penArea_ != areaBefore || rescaled) {
        Deliver(WM_DISPLAYCHANGE, 0, 0);
    }
}

void QtDesktop::PlaceWindowsOnPenScreen() {
    if (mainWindow_ != nullptr) {
        // A maximised window is maximised on the screen it stands on: it goes over first.
        const Qt::WindowStates state = mainWindow_->windowState();
        applyingState_ = true;
        if (state.testFlag(Qt::WindowMaximized)) mainWindow_->setWindowState(state & ~Qt::WindowMaximized);
        mainWindow_->setGeometry(OnPenScreen(Metrics().workArea));
        if (state.testFlag(Qt::WindowMaximized)) mainWindow_->setWindowState(state);
        applyingState_ = false;
    }
    if (overlay_ != nullptr) {
        // Its place on the pen screen stays; its logical rectangle follows the screen's.
        overlay_->setGeometry(OnPenScreen(overlayRect_));
    }
}

void QtDesktop::OnWorkAreaChanged() {
    RefreshMetrics();
    // A panel or dock came or went: the maximised window's frame follows the work area, and the
    // logic lays its pattern out again, as a window hears of its new frame.
    if (mainWindow_ != nullptr) {
        Deliver(WM_NCCALCSIZE, 0, 0);
    }
}

void QtDesktop::RefreshMetrics() {
    DesktopMetrics metrics;
    QScreen* screen = penScreen_ != nullptr ? penScreen_.data() : QGuiApplication::primaryScreen();
    const double ratio = ScaleOf(screen).ratio;
    if (screen != nullptr) {
        const QRect device = DeviceGeometry(screen);
        metrics.screen = {device.width(), device.height()};
        // Positions are relative to the pen screen, whose top-left is (0, 0) to the logic; a
        // work area that rounds past the screen's edge ends there.
        const QRect work = LogicalToDevice(screen->availableGeometry(), ScaleOf(screen)).translated(-device.topLeft());
        metrics.workArea = ToDesktopRect(work & QRect(QPoint(), device.size()));
    }
    const QStyle* style = QApplication::style();
    const int caption = style != nullptr ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    const int border = style != nullptr ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const int menu = mainWindow_ != nullptr ? mainWindow_->menuBar()->sizeHint().height()
                                            : QFontMetrics(QApplication::font()).height() + 8;
    metrics.captionHeight = LogicalToDeviceLength(caption, ratio);
    metrics.borderWidth = LogicalToDeviceLength(border, ratio);
    metrics.menuHeight = LogicalToDeviceLength(menu, ratio);
    std::lock_guard lock(metricsMutex_);
    metrics_ = metrics;
}

DesktopMetrics QtDesktop::Metrics() const {
    std::lock_guard lock(metricsMutex_);
    return metrics_;
}

int QtDesktop::TextLineHeight() const {
    const QFont font = mainWindow_ != nullptr ? mainWindow_->font() : QApplication::font();
    return LogicalToDeviceLength(QFontMetrics(font).height(), PenScale().ratio);
}

DesktopSize QtDesktop::MeasureText(const std::string& text) const {
    const QFont font = mainWindow_ != nullptr ? mainWindow_->font() : QApplication::font();
    const QRect box = QFontMetrics(font).boundingRect(
        QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
        QString::fromStdString(text));
    const QSize device = LogicalToDeviceSize(box.size(), PenScale().ratio);
    return {device.width(), device.height()};
}

std::optional<MouseSettings> QtDesktop::ReadMouseSettings() const {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    mouseHome_ = MouseSettingsHomeFor(desktop != nullptr ? desktop : "");
    if (mouseHome_ == MouseSettingsHome::None) {
        static std::once_flag logged;
        std::call_once(logged, [] {
            qInfo("zorvanepen: this desktop's double-click and drag settings are not reachable "
                  "(GNOME and KDE only); they stay as they are while tracking");
        });
        return std::nullopt;
    }
    return ReadDesktopMouseSettings(mouseHome_);
}

bool QtDesktop::WriteMouseSettings(const MouseSettings& settings) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (mouseHome_ == MouseSettingsHome::None) mouseHome_ = MouseSettingsHomeFor(desktop != nullptr ? desktop : "");
    return WriteDesktopMouseSettings(mouseHome_, settings);
}

void QtDesktop::RaiseProcessPriority() {
    if (zp::RaiseProcessPriority(kRunningProcessNiceSteps) == 0) {
        qInfo("zorvanepen: the process keeps its scheduling priority (RLIMIT_NICE allows no raise)");
    }
}

TrayCreation QtDesktop::CreateTrayIcon(const std::string& tip) {
    return trayFactory_ ? trayFactory_(tip) : TrayCreation{};
}

}  // namespace zp
