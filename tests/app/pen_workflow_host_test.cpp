// The pen workflows' host over the application and the desktop: what the capture thread asks
// for reaches the main thread through the window procedure, the settle timer survives that
// hand-off, and the coverage question shows the outline around itself.
#include <gtest/gtest.h>

#include <thread>

#include "app/desktop_message_presenter.h"
#include "app/forwarding_workflows.h"
#include "app/pen_workflow_host.h"
#include "app/window_messages.h"
#include "tests/app/app_harness.h"
#include "text/string_table.h"

namespace zp::testing {
namespace {

// The host is built over a running app. Posted messages are discarded afterwards, so each test
// sees only what it posts itself.
class PenHost : public AppHarness {
protected:
    void SetUp() override {
        AppHarness::SetUp();
        StartRunning();
        host_ = std::make_unique<PenWorkflowHost>(*app_, desktop_, messages_, text_);
        desktop_.TakePosted();
    }
    void TearDown() override {
        host_.reset();
        AppHarness::TearDown();
    }
    // Runs `work` on a thread of its own, as a workflow step on the capture thread would.
    static void OnOtherThread(const std::function<void()>& work) { std::thread(work).join(); }

    // Members are built in declaration order: the presenter before the text that uses it, and both
    // before the host, which is destroyed first.
    DesktopMessagePresenter presenter_{desktop_};
    Messages text_{BuiltinStringTable(), presenter_, nullptr};
    std::unique_ptr<PenWorkflowHost> host_;
};

// Off the main thread the call succeeds and marks the wait at once, but the timer is created only
// when Pump delivers the posted request. The WM_TIMER then clears both the wait and the timer.
TEST_F(PenHost, SettleTimerStartedOffTheMainThreadRunsOnceTheMainThreadTakesIt) {
    bool started = false;
    OnOtherThread([&] { started = host_->StartSettleTimer(300); });
    EXPECT_TRUE(started);
    // Frames wait from the call on, before the main thread has seen it.
    EXPECT_EQ(app_->SettleWaiting().Load(), 1);
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 0u);

    Pump();
    ASSERT_EQ(desktop_.timers.count(SettleTimerId), 1u);
    EXPECT_EQ(desktop_.timers[SettleTimerId], 300u);

    // Its expiry ends the wait and the timer: a one-shot.
    app_->Procedure().Handle(WM_TIMER, SettleTimerId, 0);
    EXPECT_EQ(app_->SettleWaiting().Load(), 0);
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 0u);
}

// When the wait is cleared between the post and the Pump, the delivered request creates no timer.
TEST_F(PenHost, ASettleWaitClearedBeforeTheHandOffStartsNoTimer) {
    OnOtherThread([&] { host_->StartSettleTimer(300); });
    app_->ClearSettleState();  // e.g. the user clicked: the wait is over
    Pump();
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 0u);
    EXPECT_EQ(app_->SettleWaiting().Load(), 0);
}

// On the main thread the timer is made directly and nothing is posted. When timers fail the call
// returns false and leaves no wait behind.
TEST_F(PenHost, SettleTimerOnTheMainThreadStartsAtOnce) {
    EXPECT_TRUE(host_->StartSettleTimer(250));
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 1u);
    EXPECT_EQ(app_->SettleWaiting().Load(), 1);
    EXPECT_TRUE(desktop_.TakePosted().empty());

    desktop_.timersWork = false;
    app_->ClearSettleState();
    EXPECT_FALSE(host_->StartSettleTimer(250));
    EXPECT_EQ(app_->SettleWaiting().Load(), 0);
}

// Writes through the host's counters land in the application's. Stopping the timer from another
// thread removes it after Pump but keeps the countdown of 4.
TEST_F(PenHost, StoppingTheTimerLeavesTheFrameCountdownAlone) {
    host_->StartSettleTimer(300);
    OnOtherThread([&] {
        host_->StopSettleTimer();
        host_->SettleWaiting() = 0;
        host_->SettleCountdown() = 4;
    });
    Pump();
    EXPECT_EQ(desktop_.timers.count(SettleTimerId), 0u);
    EXPECT_EQ(app_->SettleCountdown().Load(), 4);
}

// Four requests are made off the main thread. None shows before Pump, and after one Pump each has
// happened exactly once.
TEST_F(PenHost, OverlayCursorAndBeepFromTheCaptureThreadHappenOnTheMainThread) {
    const int beepsBefore = desktop_.beeps;
    OnOtherThread([&] {
        host_->ShowWaitCursor(true);
        host_->ShowOverlay();
        host_->Beep();
        host_->RequestActivate();
    });
    // Nothing touched the desktop's main-thread state from the other thread.
    EXPECT_FALSE(desktop_.overlayVisible.load());
    EXPECT_EQ(desktop_.cursor, CursorKind::Arrow);
    EXPECT_EQ(desktop_.beeps, beepsBefore);

    const int activationsBefore = desktop_.activations;
    Pump();
    EXPECT_TRUE(desktop_.overlayVisible.load());
    EXPECT_EQ(desktop_.cursor, CursorKind::Wait);
    EXPECT_EQ(desktop_.beeps, beepsBefore + 1);
    EXPECT_EQ(desktop_.activations, activationsBefore + 1);

    // The same request on the main thread takes effect without a Pump.
    host_->ShowWaitCursor(false);  // on the main thread: at once
    EXPECT_EQ(desktop_.cursor, CursorKind::Arrow);
}

TEST_F(PenHost, DesktopFactsComeFromTheDesktopMetrics) {
    // FakeDesktop: screen 1024 x 768, work area (0, 0)-(1024, 738), menu 19, caption 19, border 1.
    EXPECT_EQ(host_->DesktopSize(), cv::Size(1024, 768));
    // The client origin's y of 38 is the menu height of 19 plus the caption height of 19.
    EXPECT_EQ(host_->ClientOrigin(), cv::Point(0, 38));
    const LayoutMetrics layout = host_->PatternMetrics();
    EXPECT_EQ(layout.workRight, 1024);
    EXPECT_EQ(layout.workBottom, 738);
    EXPECT_EQ(layout.menuHeight, 19);
    EXPECT_EQ(layout.captionHeight, 19);
    EXPECT_EQ(layout.borderWidth, 1);
    EXPECT_EQ(layout.lineHeight, 16);
}

// The answers are Yes, then No. The first question, asked off the main thread, shows the outline
// and then clears it, and returns true. Its box belongs to the coverage window, uses Yes/No
// buttons and contains string 10024.
TEST_F(PenHost, CoverageQuestionShowsTheOutlineWhileItIsOpen) {
    std::array<cv::Point, 16> outline{};
    for (int i = 0; i < 16; ++i) outline[static_cast<std::size_t>(i)] = {i * 10, i * 5};
    std::vector<bool> viewCalls;  // true: shown with the outline
    host_->SetCoverageView([&](const std::optional<std::array<cv::Point, 16>>& shown) {
        viewCalls.push_back(shown.has_value() && *shown == outline);
    });
    desktop_.boxAnswers = {box::kIdYes, box::kIdNo};

    bool realign = false;
    OnOtherThread([&] { realign = host_->AskCoverageRealign(outline); });
    EXPECT_TRUE(realign);
    EXPECT_EQ(viewCalls, (std::vector<bool>{true, false}));

    const auto boxes = desktop_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().owner, BoxOwner::CoverageWindow);
    EXPECT_NE(boxes.back().text.find(BuiltinStringTable().Text(10024)), std::string::npos) << boxes.back().text;
    EXPECT_EQ(boxes.back().style & box::kButtonMask, box::kYesNo);

    // The second question, on the main thread, takes the No answer.
    EXPECT_FALSE(host_->AskCoverageRealign(outline));
}

// The manual alignment's "all inputs are done" counts down and closes by itself; its other
// notice waits for a click.
TEST_F(PenHost, NoticesTakeTheirCountdown) {
    // The "all done" notice is shown as a timed info message and the other as a plain info
    // message. Clearing first leaves just these two entries.
    messages_.Clear();
    host_->ShowNotice(workflow_text::kAllDotsDone);
    host_->ShowNotice(workflow_text::kNoHotSpot);
    EXPECT_EQ(messages_.All(), (std::vector<FakeMessages::Shown>{{"timedInfo", 20301, ""}, {"info", 20308, ""}}));
}

// With no target set, the forwarder answers with waiting values: go on, no spot and no hot spots.
TEST(ForwardingWorkflowsTest, WaitsUntilATargetIsSetAndAfterItIsCleared) {
    ForwardingWorkflows forwarding;
    EXPECT_EQ(forwarding.AutoStep(1), WaitingWorkflows::kGoOn);
    TrackedPoint point;
    EXPECT_EQ(forwarding.TrackFrame(point), StepNoSpot);

    // Each method returns a value unlike the waiting defaults, so the test can tell that a call
    // was forwarded.
    class Finishing final : public WorkflowPort {
    public:
        void StartAutoAlign() override {}
        void StartManualAlign() override {}
        void StartGainFinding() override {}
        void StartTracking() override {}
        void RelayoutAutoAlign() override {}
        int32_t AutoStep(int32_t) override { return StepFinished; }
        int32_t ManualStep() override { return StepQuit; }
        int32_t GainStep(int32_t) override { return StepFinished; }
        int32_t TrackFrame(TrackedPoint& p) override {
            p = {12, 34};
            return StepFinished;
        }
        void AutoStartMeasuring() override {}
        void ManualInput(uint32_t) override {}
        void ClearManualRepeatCount() override {}
        bool ManualWaitCursor() const override { return true; }
        bool CoverageOutside() override { return true; }
        bool AskCoverageRealign() override { return true; }
        void SaveAlignment() override {}
        void WriteAlignmentRecord() override {}
        bool ReuseStoredAlignment() override { return true; }
        bool RebuildForDisplay() override { return true; }
        bool RestoreStoredAlignment() override { return true; }
        void SetBoardGeometry(const BoardGeometry&) override {}
        void OnScreenResized(int, int) override {}
        void RelayoutPattern() override {}
        void LayOutPattern(const LayoutValues&) override {}
        void SetPattern(int32_t, int32_t) override {}
        int32_t PatternKind() const override { return 7; }
        void PointerForget() override {}
        void PointerMoveTo(TrackedPoint) override {}
        void PointerMoveToClientPoint(int, int) override {}
        bool HotSpotsEmpty() const override { return false; }
        void ClearHotSpots() override {}
        void MarkSensorProfileNotApplied() override {}
        void TakeDisplayAspectFromRecord() override {}
    } finishing;

    // With a target set, results pass through unchanged, including the point that TrackFrame fills
    // in.
    forwarding.SetTarget(&finishing);
    EXPECT_EQ(forwarding.AutoStep(1), StepFinished);
    EXPECT_EQ(forwarding.ManualStep(), StepQuit);
    EXPECT_EQ(forwarding.TrackFrame(point), StepFinished);
    EXPECT_EQ(point.x, 12);
    EXPECT_TRUE(forwarding.ManualWaitCursor());
    EXPECT_EQ(forwarding.PatternKind(), 7);
    EXPECT_FALSE(forwarding.HotSpotsEmpty());

    // Clearing the target brings back the waiting answers.
    forwarding.SetTarget(nullptr);
    EXPECT_EQ(forwarding.AutoStep(1), WaitingWorkflows::kGoOn);
    EXPECT_TRUE(forwarding.HotSpotsEmpty());
}

}  // namespace
}  // namespace zp::testing
