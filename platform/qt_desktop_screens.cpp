// The desktop on Qt: the monitors, the pen screen among them, its work area and the metrics.
#include "platform/qt_desktop.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>

#include "app/pen_screen.h"
#include "app/window_messages.h"

namespace zp {

namespace {

DesktopRect ToDesktopRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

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

}  // namespace zp
