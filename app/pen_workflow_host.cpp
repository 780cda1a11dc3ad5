#include "app/pen_workflow_host.h"

#include "app/window_messages.h"

namespace zp {

PenWorkflowHost::PenWorkflowHost(Application& app, Desktop& desktop, AppMessages& messages,
                                 const Messages& textMessages)
    : app_(app),
      desktop_(desktop),
      messages_(messages),
      textMessages_(textMessages),
      mainThread_(std::this_thread::get_id()) {}

void PenWorkflowHost::SetCoverageView(CoverageView view) {
    std::lock_guard<std::mutex> lock(coverageMutex_);
    coverageView_ = std::move(view);
}

cv::Size PenWorkflowHost::DesktopSize() const {
    const DesktopMetrics metrics = desktop_.Metrics();
    return {metrics.screen.width, metrics.screen.height};
}

void PenWorkflowHost::OnMain(uint32_t request, intptr_t argument) {
    // Posting from the main thread too would reorder the work behind pending messages; the
    // procedure's handler is the one place that does it either way.
    if (OnMainThread()) {
        app_.Procedure().Handle(MsgAppRequest, request, argument);
    } else {
        desktop_.Post(MsgAppRequest, request, argument);
    }
}

bool PenWorkflowHost::StartSettleTimer(uint32_t periodMs) {
    if (periodMs == 0) return false;
    if (OnMainThread()) {
        app_.StartSettleTimer(periodMs);
        return app_.SettleWaiting().Load() != 0;
    }
    // The timer starts on the main thread; frames wait from now on.
    app_.SettleWaiting() = 1;
    desktop_.Post(MsgAppRequest, ReqSettleTimer, static_cast<intptr_t>(periodMs));
    return true;
}

void PenWorkflowHost::StopSettleTimer() { OnMain(ReqSettleTimer, 0); }

void PenWorkflowHost::FeedUpdated() {
    desktop_.Invalidate();
    desktop_.InvalidateOverlay();
}

void PenWorkflowHost::ShowOverlay() { OnMain(ReqShowOverlay, 0); }

void PenWorkflowHost::ShowWaitCursor(bool wait) { OnMain(ReqCursor, wait ? 1 : 0); }

void PenWorkflowHost::Beep() { OnMain(ReqBeep, 0); }

void PenWorkflowHost::RequestActivate() { desktop_.Post(MsgAppRequest, ReqActivate, 0); }

cv::Point PenWorkflowHost::ClientOrigin() const {
    int x = 0;
    int y = 0;
    if (desktop_.MainClientOrigin(x, y)) {
        return {x, y};
    }
    // No window yet: the maximised main window fills the work area, its client area starts
    // below caption and menu.
    const DesktopMetrics metrics = desktop_.Metrics();
    return {metrics.workArea.left, metrics.workArea.top + metrics.captionHeight + metrics.menuHeight};
}

LayoutMetrics PenWorkflowHost::PatternMetrics() const {
    const DesktopMetrics metrics = desktop_.Metrics();
    LayoutMetrics layout;
    layout.workLeft = metrics.workArea.left;
    layout.workTop = metrics.workArea.top;
    layout.workRight = metrics.workArea.right;
    layout.workBottom = metrics.workArea.bottom;
    layout.menuHeight = metrics.menuHeight;
    layout.captionHeight = metrics.captionHeight;
    layout.borderWidth = metrics.borderWidth;
    layout.lineHeight = app_.TextLineHeight();
    return layout;
}

void PenWorkflowHost::ShowCoverage(const std::optional<std::array<cv::Point, 16>>& outline) {
    CoverageView view;
    {
        std::lock_guard<std::mutex> lock(coverageMutex_);
        view = coverageView_;
    }
    if (view) view(outline);
}

bool PenWorkflowHost::AskCoverageRealign(const std::array<cv::Point, 16>& outline) {
    ShowCoverage(outline);
    // The question belongs to the coverage window, so it stays above the outline.
    constexpr OwnerWindow kCoverageOwner = 1;
    const bool realign = textMessages_.AskCoverage(kCoverageOwner);
    ShowCoverage(std::nullopt);
    return realign;
}

}  // namespace zp
