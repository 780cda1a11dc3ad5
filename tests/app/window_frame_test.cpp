// The main window's frame after start-up: a changed work area lays the pattern out again, and the
// screen tuning panel opens in the middle of the client area as it is when it opens.
#include <gtest/gtest.h>

#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using WindowFrame = AppHarness;

TEST_F(WindowFrame, AFrameChangeLaysThePatternOutWithFramesHeldOnceTheWorkflowsRun) {
    ASSERT_TRUE(StartApp());
    app_->Procedure().Handle(WM_NCCALCSIZE, 0, 0);
    EXPECT_EQ(workflows_.patternRelayouts.load(), 0);  // mode 1: nothing is laid out yet

    Frame();
    Pump();
    ASSERT_EQ(app_->Modes().mode.Load(), ModeAutoAlign);
    int32_t heldDuringLayout = -1;
    workflows_.onRelayoutPattern = [&] { heldDuringLayout = app_->Gates().framesSuspended.Load(); };
    const int invalidations = desktop_.invalidations.load();
    app_->Procedure().Handle(WM_NCCALCSIZE, 0, 0);
    EXPECT_EQ(workflows_.patternRelayouts.load(), 1);
    EXPECT_EQ(heldDuringLayout, 1);
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
    EXPECT_GT(desktop_.invalidations.load(), invalidations);  // drawn where the board is now
}

TEST_F(WindowFrame, TheTuningPanelOpensCentredInTheClientAreaOfTheMoment) {
    StartRunning();  // start-up saw a client area of 1024 x 700
    // The window was laid out or resized since: work area 800 x 600, client 800 x 562 below
    // the 19-pixel caption and menu.
    desktop_.metrics.workArea = {0, 0, 800, 600};
    ForceMode(ModeTrack);
    KeyDown(VK_E, {VK_CONTROL});
    ASSERT_TRUE(app_->Panel().IsOpen());
    EXPECT_EQ(app_->Panel().Rect(), (DesktopRect{335, 181, 465, 381}));
    ASSERT_FALSE(desktop_.invalidatedRects.empty());
    EXPECT_EQ(desktop_.invalidatedRects.back(), app_->Panel().Rect());
}

}  // namespace
}  // namespace zp::testing
