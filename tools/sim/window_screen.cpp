#include "tools/sim/window_screen.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/device_pixels.h"
#include "platform/qt_desktop.h"

namespace zp::simtool {
namespace {

// Longest a frame waits for a grab the main thread owes it; the main thread may be busy with
// other work (a dialog opening), and the stream must not stall on it.
constexpr auto kGrabWait = std::chrono::milliseconds(300);

}  // namespace

WindowScreen::WindowScreen(cv::Size desktopSize, int periodMs) : size_(desktopSize) {
    timer_.setInterval(std::max(1, periodMs));
    connect(&timer_, &QTimer::timeout, this, [this] { GrabNow(); });
    // Black until the program shows a window: the desktop behind it is dark.
    still_.Set(cv::Mat(size_, CV_8UC3, cv::Scalar(0, 0, 0)));
}

WindowScreen::~WindowScreen() {
    StopWaiting();
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

void WindowScreen::Start(QtDesktop& desktop) {
    desktop_ = &desktop;
    qApp->installEventFilter(this);
    timer_.start();
}

void WindowScreen::StopWaiting() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    grabbed_.notify_all();
}

QWidget* WindowScreen::TopWindow() const {
    if (desktop_ == nullptr) return nullptr;
    QWidget* overlay = desktop_->Overlay();
    if (overlay != nullptr && overlay->isVisible()) return overlay;
    QWidget* main = desktop_->Window();
    if (main != nullptr && main->isVisible() && !main->isMinimized()) return main;
    return nullptr;
}

bool WindowScreen::eventFilter(QObject* watched, QEvent* event) {
    if (desktop_ != nullptr && event->type() == QEvent::Paint && !grabbing_ && !grabScheduled_ && watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window != nullptr && (window == desktop_->Overlay() ||
                                  window == static_cast<QWidget*>(desktop_->Window()))) {
            grabScheduled_ = true;
            {
                std::lock_guard lock(mutex_);
                grabDue_ = true;
            }
            // After the paint: grabbing renders the window again.
            QMetaObject::invokeMethod(this, [this] { GrabNow(); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowScreen::GrabNow() {
    grabScheduled_ = false;
    // The same buffers every grab: a grab comes every frame period, and fresh desktop-sized
    // images each time would leave the heap at whatever peak their interleaving once reached.
    screen_.create(size_, CV_8UC3);
    screen_.setTo(cv::Scalar(0, 0, 0));
    if (QWidget* window = TopWindow()) {
        const QSize pixels = window->size() * window->devicePixelRatio();
        if (window_.size() != pixels) window_ = QImage(pixels, QImage::Format_RGB32);
        window_.setDevicePixelRatio(window->devicePixelRatio());
        window_.fill(Qt::black);
        grabbing_ = true;
        window->render(&window_);
        grabbing_ = false;
        // Format_RGB32 is B, G, R, 0xff in memory: OpenCV converts it without Qt's conversion,
        // which would start (and after idling, end) pool threads on every grab.
        const cv::Mat bgra(window_.height(), window_.width(), CV_8UC4, window_.bits(),
                           static_cast<std::size_t>(window_.bytesPerLine()));
        // Where the window stands on the pen screen, which the simulated camera looks at, in
        // the device pixels the picture has.
        const QRect pen = desktop_->PenScreenDeviceGeometry();
        const QPoint at = DeviceGeometryOfWindow(window).topLeft() - pen.topLeft();
        const cv::Rect placed(at.x(), at.y(), bgra.cols, bgra.rows);
        const cv::Rect target = placed & cv::Rect({0, 0}, size_);
        // Qt rounds a scaled window's size (683 * 1.5 = 1024.5 -> 1025): a full-screen window's
        // last pixel beyond the edge is cut off, not squeezed in.
        const bool roundedOver = target.tl() == placed.tl() && placed.width - target.width <= 1 &&
                                 placed.height - target.height <= 1;
        if (!pen.isEmpty() && cv::Size(pen.width(), pen.height()) != size_) {
            // A pen screen of another size than the desktop (a real display under --gui, a
            // scaled one, or its mode changed while running): the projector shows whatever mode
            // it is given on the same screen, so the pen screen's pixels are scaled onto the
            // desktop's.
            PlaceScaled(bgra, at, pen.size());
        } else if (target != placed && !roundedOver) {
            // A window reaching beyond the pen screen, or no pen screen known: it stands for the
            // whole desktop.
            cv::resize(bgra, scaled_, size_, 0, 0, cv::INTER_AREA);
            cv::cvtColor(scaled_, screen_, cv::COLOR_BGRA2BGR);
        } else if (!target.empty()) {
            const cv::Rect source(target.x - at.x(), target.y - at.y(), target.width, target.height);
            cv::Mat placedPart = screen_(target);
            cv::cvtColor(bgra(source), placedPart, cv::COLOR_BGRA2BGR);
        }
    }
    still_.Set(screen_);
    std::lock_guard lock(mutex_);
    grabDue_ = false;
    grabbed_.notify_all();
}

void WindowScreen::PlaceScaled(const cv::Mat& bgra, QPoint at, QSize pen) {
    const double sx = static_cast<double>(size_.width) / pen.width();
    const double sy = static_cast<double>(size_.height) / pen.height();
    const cv::Point from(static_cast<int>(std::lround(at.x() * sx)), static_cast<int>(std::lround(at.y() * sy)));
    const cv::Point to(static_cast<int>(std::lround((at.x() + bgra.cols) * sx)),
                       static_cast<int>(std::lround((at.y() + bgra.rows) * sy)));
    const cv::Rect placed(from, to);
    const cv::Rect target = placed & cv::Rect({0, 0}, size_);
    if (target.empty()) return;
    cv::resize(bgra, scaled_, placed.size(), 0, 0, cv::INTER_AREA);
    const cv::Rect source(target.x - placed.x, target.y - placed.y, target.width, target.height);
    cv::Mat placedPart = screen_(target);
    cv::cvtColor(scaled_(source), placedPart, cv::COLOR_BGRA2BGR);
}

uint64_t WindowScreen::Capture(uint64_t version, cv::Mat& picture) {
    {
        std::unique_lock lock(mutex_);
        grabbed_.wait_for(lock, kGrabWait, [this] { return !grabDue_ || stopped_; });
    }
    return still_.Capture(version, picture);
}

cv::Mat WindowScreen::Picture() {
    cv::Mat picture;
    still_.Capture(0, picture);
    return picture;
}

}  // namespace zp::simtool
