// The coverage question's window in the running program: the pen workflow host asks for it
// from the capture thread; it is made, painted and destroyed on the main thread, and the
// asking thread waits until it is there (or gone), so that the question which follows is
// owned by it and nothing of it outlives the answer.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <opencv2/core/types.hpp>

#include "ui/coverage_window.h"

namespace zp {

class PenWorkflowHost;
class QtDesktop;

class CoverageView final : public QObject {
    Q_OBJECT

public:
    // Lives on the main thread, as a child of the desktop (it must outlive the host's calls).
    explicit CoverageView(QtDesktop& desktop);
    ~CoverageView() override;

    // Any thread; each returns once the main thread has done it (at once after shutdown began).
    // When no window can be made, the desktop asks the question over the main window.
    void Show(const std::array<cv::Point, 16>& outline);
    void Remove();

    // The window while it is shown (main thread).
    CoverageWindow* Window() const { return window_.data(); }

private:
    void ShowHere(const std::array<cv::Point, 16>& outline);
    void RemoveHere();

    QtDesktop& desktop_;
    QPointer<CoverageWindow> window_;
};

// Hands a CoverageView, owned by `desktop`, to the host's coverage seam. Main thread.
void InstallCoverageView(QtDesktop& desktop, PenWorkflowHost& host);

}  // namespace zp
