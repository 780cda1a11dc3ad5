// Entering tracking starts the frame-rate measurement afresh: the alignment's slow frames must
// not make tracking's first verdict.
#include <gtest/gtest.h>

#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using TrackingStart = AppHarness;

TEST_F(TrackingStart, ResetsTheResponseMonitorOncePerStart) {
    workflows_.hotSpotsEmpty = false;
    StartRunning();
    EXPECT_EQ(sensor_.monitorResets.load(), 0);  // auto alignment does not
    ForceMode(ModeIdle);
    app_->Modes().gainFound = 1;
    app_->EnterMode(ModeTrack);
    EXPECT_EQ(sensor_.monitorResets.load(), 1);
    app_->EnterMode(ModeTrack);  // already tracking: only brought forward
    EXPECT_EQ(sensor_.monitorResets.load(), 1);
    app_->EnterMode(ModeIdle);
    app_->EnterMode(ModeTrack);
    EXPECT_EQ(sensor_.monitorResets.load(), 2);
}

}  // namespace
}  // namespace zp::testing
