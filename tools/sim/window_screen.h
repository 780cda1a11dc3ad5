// The virtual screen of a full run: the program's topmost visible full-screen window (the
// overlay while it is shown, else the main window), grabbed on the main thread at the desktop
// size whenever one of them has painted and at least once a frame period. A frame asked for
// while a grab is due waits (briefly) for it, so that a pattern the program has just painted is
// what the next frame sees, however fast frames are made.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <opencv2/core.hpp>

#include "sim/screen_source.h"

class QWidget;

namespace zp {
class QtDesktop;
}

namespace zp::simtool {

class WindowScreen final : public QObject, public sim::ScreenSource {
    Q_OBJECT

public:
    WindowScreen(cv::Size desktopSize, int periodMs);
    ~WindowScreen() override;

    // Main thread: starts watching the desktop's windows' paints and the period timer.
    void Start(QtDesktop& desktop);
    // Any thread: no more waiting for grabs (shutdown).
    void StopWaiting();

    uint64_t Capture(uint64_t version, cv::Mat& picture) override;
    // The picture last grabbed (main thread, for tests and diagnostics).
    cv::Mat Picture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GrabNow();
    // The window's picture at `at` on a pen screen of `pen` pixels, scaled onto the desktop.
    void PlaceScaled(const cv::Mat& bgra, QPoint at, QSize pen);
    QWidget* TopWindow() const;

    QtDesktop* desktop_ = nullptr;
    cv::Size size_;
    QTimer timer_;
    bool grabScheduled_ = false;
    bool grabbing_ = false;
    // Reused by every grab (main thread).
    QImage window_;
    cv::Mat scaled_;
    cv::Mat screen_;

    sim::StillScreen still_;
    std::mutex mutex_;
    std::condition_variable grabbed_;
    bool grabDue_ = false;
    bool stopped_ = false;
};

}  // namespace zp::simtool
