// The pen workflows' host over the running application: the shared state lives in the
// Application, the window and the timers in the Desktop, the messages in the message functions.
//
// Threads: the workflows call in from the capture thread inside a step. Whatever the desktop
// allows only on the main thread (the settle timer, showing the overlay, the cursor, the beep)
// is posted to the window procedure; repaints and message boxes use the desktop's own
// any-thread calls, which wait for the main thread.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/application.h"
#include "text/messages.h"
#include "workflows/workflow_host.h"

namespace zp {

class PenWorkflowHost final : public WorkflowHost {
public:
    // Build it on the main thread: that thread is taken as the main thread.
    PenWorkflowHost(Application& app, Desktop& desktop, AppMessages& messages,
                    const Messages& textMessages);

    // Shows the camera's outline on the screen before the coverage question is asked, and
    // removes it (nullopt) once it is answered. Called on the thread that asks, usually the
    // capture thread, and expected to return when the window is there (or gone): a Qt view
    // waits for its own thread. Unset: the question comes without an outline.
    using CoverageView = std::function<void(const std::optional<std::array<cv::Point, 16>>&)>;
    void SetCoverageView(CoverageView view);

    // ---- DesktopSizeSource -----------------------------------------------------------------
    cv::Size DesktopSize() const override;

    // ---- WorkflowHost ----------------------------------------------------------------------
    ModeState& Modes() override { return app_.Modes(); }
    FrameGates& Gates() override { return app_.Gates(); }
    SharedInt32& LastMessageId() override { return app_.LastMessageId(); }
    SharedInt32& SettleCountdown() override { return app_.SettleCountdown(); }
    SharedInt32& SettleWaiting() override { return app_.SettleWaiting(); }
    int32_t AlignGainLevel() const override { return app_.AlignGainLevel(); }
    int32_t ThresholdGainLevel() const override { return app_.ThresholdGainLevel(); }

    bool StartSettleTimer(uint32_t periodMs) override;
    void StopSettleTimer() override;

    void RepaintNow() override { app_.RepaintNow(); }
    void FeedUpdated() override;
    void ShowOverlay() override;
    void HideOverlay() override { desktop_.HideOverlay(); }
    void ShowWaitCursor(bool wait) override;
    void Beep() override;
    void RequestActivate() override;
    cv::Point ClientOrigin() const override;
    LayoutMetrics PatternMetrics() const override;

    void ShowWarning(int32_t id) override { messages_.ShowWarning(id); }
    // "All inputs are done" closes itself after its countdown, so the frames it holds back
    // flow again without a click; the other notices wait for the user.
    void ShowNotice(int32_t id) override {
        if (id == workflow_text::kAllDotsDone) {
            messages_.ShowTimedInfo(id);
        } else {
            messages_.ShowInfo(id);
        }
    }
    bool AskYesNo(int32_t id) override { return messages_.AskPlainYesNo(id); }
    bool AskCoverageRealign(const std::array<cv::Point, 16>& outline) override;

private:
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // Runs `request` now on the main thread, else posts it to the window procedure.
    void OnMain(uint32_t request, intptr_t argument);
    void ShowCoverage(const std::optional<std::array<cv::Point, 16>>& outline);

    Application& app_;
    Desktop& desktop_;
    AppMessages& messages_;
    const Messages& textMessages_;
    const std::thread::id mainThread_;

    mutable std::mutex coverageMutex_;  // the view is set on the main thread, used on others
    CoverageView coverageView_;
};

}  // namespace zp
