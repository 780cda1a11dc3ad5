#include "ui/coverage_view.h"

#include <QPolygon>

#include "app/pen_workflow_host.h"
#include "platform/qt_desktop.h"
#include "ui/coverage_window.h"

namespace zp {

CoverageView::CoverageView(QtDesktop& desktop) : QObject(&desktop), desktop_(desktop) {}

CoverageView::~CoverageView() {
    // The desktop is being destroyed (this is its child): only the window is ours to end, and
    // it is gone already when the main window took it along.
    delete window_.data();
}

void CoverageView::Show(const std::array<cv::Point, 16>& outline) {
    desktop_.CallOnMain([this, &outline] { ShowHere(outline); });
}

void CoverageView::Remove() {
    desktop_.CallOnMain([this] { RemoveHere(); });
}

void CoverageView::ShowHere(const std::array<cv::Point, 16>& outline) {
    RemoveHere();
    // Over the pen screen, where the outline's desktop coordinates are.
    const QRect penScreen = desktop_.PenScreenGeometry();
    if (penScreen.isEmpty()) {
        return;  // nowhere to show it: the question goes over the main window
    }
    QPolygon polygon;
    polygon.reserve(static_cast<int>(outline.size()));
    for (const cv::Point& p : outline) polygon << QPoint(p.x, p.y);

    auto* window = new CoverageWindow(penScreen, polygon, desktop_.Window());
    window->show();
    window->raise();
    if (!window->isVisible()) {
        delete window;
        return;
    }
    // Painted before the question covers part of it.
    window->repaint();
    window_ = window;
    desktop_.SetCoverageWindow(window);
}

void CoverageView::RemoveHere() {
    desktop_.SetCoverageWindow(nullptr);
    // Deleted at once: the answer returns only when the window is gone.
    delete window_.data();
}

void InstallCoverageView(QtDesktop& desktop, PenWorkflowHost& host) {
    CoverageView* view = new CoverageView(desktop);
    host.SetCoverageView([view](const std::optional<std::array<cv::Point, 16>>& outline) {
        if (outline) {
            view->Show(*outline);
        } else {
            view->Remove();
        }
    });
}

}  // namespace zp
