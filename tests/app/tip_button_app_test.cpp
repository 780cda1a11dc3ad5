// The pen's light as its button, as the application sets it up and leaves tracking.
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/desktop_message_presenter.h"
#include "app/tip_button_setup.h"
#include "app/window_messages.h"
#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using TipButtonApp = AppHarness;

// The temporary stream is closed at the end of the statement, so the file is complete before the
// app reads it.
void WritePenFile(const std::string& text) { std::ofstream(kPenSettingsFileName) << text; }

// With no pen file the tip-button mode is off and the receiver stays required. Start-up does not
// write the file either.
TEST_F(TipButtonApp, WithoutThePenFileTheModeIsOffAndTheReceiverRequired) {
    ASSERT_TRUE(StartApp());
    EXPECT_FALSE(workflows_.tipButton.enabled);
    EXPECT_TRUE(sensor_.receiverRequired.load());
    EXPECT_FALSE(std::filesystem::exists(kPenSettingsFileName));
}

// tip_button=1 turns the mode on and the other three keys pass through unchanged. With the mode
// on, the sensor no longer requires the receiver.
TEST_F(TipButtonApp, ThePenFileTurnsTheModeOnAndTheReceiverNeedNotBeThere) {
    WritePenFile("tip_button=1\npress_frames=4\nrelease_frames=5\nright_click_ms=0\n");
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(workflows_.tipButton.enabled);
    EXPECT_EQ(workflows_.tipButton.pressFrames, 4);
    EXPECT_EQ(workflows_.tipButton.releaseFrames, 5);
    EXPECT_EQ(workflows_.tipButton.rightClickMs, 0);
    EXPECT_FALSE(sensor_.receiverRequired.load());
}

// The dialog hook sets the pen record's tipButton while the dialog is open, and result 1 accepts
// it. Right after the command the workflows and the sensor already see the change, with no
// restart.
TEST_F(TipButtonApp, TheDialogsChangeTakesEffectAtOnce) {
    StartRunning();
    desktop_.dialogResults[DialogId::PenButton] = 1;
    desktop_.onDialog = [this](DialogId dialog) {
        if (dialog == DialogId::PenButton) app_->Records().pen.tipButton = 1;
    };
    Command(CmdPenButton);
    EXPECT_TRUE(workflows_.tipButton.enabled);
    EXPECT_FALSE(sensor_.receiverRequired.load());
}

// x of -5 lies left of the desktop, so the finished step counts one spot outside and moves the
// pointer zero times.
TEST_F(TipButtonApp, ATrackedPointOutsideTheDesktopIsNoSpotForTheButton) {
    StartRunning();
    ForceMode(ModeTrack, 1);
    workflows_.trackedPoint = {-5.0f, 100.0f};
    workflows_.QueueResult(StepFinished);
    Frame();
    EXPECT_EQ(workflows_.spotsOutside.load(), 1);
    EXPECT_EQ(workflows_.moves.load(), 0);
}

// Every way the program leaves tracking lets a held button up: a mode switch parks the pointer
// (which releases first, see the injector's tests), and every exit releases.
struct WayOut {
    const char* name;
    std::function<void(AppHarness&, Application&, FakeSensor&)> leave;
    // viaPark means the check looks for an extra park; otherwise it looks for at least one button
    // release.
    bool viaPark;
};

class TipButtonWayOut : public AppHarness, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TipButtonWayOut, LetsTheButtonUp) {
    StartRunning();
    ForceMode(ModeTrack, 1);
    // The count is taken after ForceMode, so only parks caused by the way out are counted.
    const int parks = workflows_.parks.load();
    GetParam().leave(*this, *app_, sensor_);
    if (GetParam().viaPark) {
        EXPECT_GT(workflows_.parks.load(), parks);
    } else {
        EXPECT_GE(workflows_.buttonReleases.load(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TipButtonWayOut,
    ::testing::Values(
        WayOut{"ModeSwitch", [](AppHarness&, Application& app, FakeSensor&) { app.EnterMode(ModeIdle); }, true},
        WayOut{"Exit", [](AppHarness&, Application& app, FakeSensor&) { app.ConfirmExit(); }, false},
        WayOut{"QuitRequest", [](AppHarness&, Application& app, FakeSensor&) { app.QuitOnRequest(); }, false},
        WayOut{"Unplugged",
               [](AppHarness&, Application& app, FakeSensor& sensor) {
                   sensor.lost = true;
                   app.OnGraphNotify();
               },
               false},
        WayOut{"EndOfSession", [](AppHarness&, Application& app, FakeSensor&) { app.OnEndSession(1, 0); }, false}),
    [](const ::testing::TestParamInfo<WayOut>& p) { return std::string(p.param.name); });

TEST(TipButtonMessageBox, TheButtonGoesUpBeforeABoxIsShown) {
    FakeDesktop desktop;
    DesktopMessagePresenter presenter(desktop);
    // The value starts at 99, so a hook that never runs fails the check. A recorded 0 shows the
    // hook ran before any box was added.
    std::size_t boxesAtRelease = 99;
    presenter.SetBeforeBox([&] { boxesAtRelease = desktop.Boxes().size(); });
    MessageRequest request;
    request.text = "Sensor detects changes of environment light.";
    presenter.Present(request);
    EXPECT_EQ(boxesAtRelease, 0u);
    EXPECT_EQ(desktop.Boxes().size(), 1u);
}

struct DoubleClickCase {
    const char* name;
    std::optional<MouseSettings> desktop;
    int expectedMs;
    float expectedDistance;
};

class TipDoubleClick : public ::testing::TestWithParam<DoubleClickCase> {};

TEST_P(TipDoubleClick, TakesTheDesktopsSettingsWhereItHasThem) {
    // With default pen settings the time and distance come from the desktop when it gives them.
    // With no settings, or a zero time, the result is 400 ms and 8 pixels. A box of 40 by 30
    // expects 15 and 4 by 4 expects 2, while a zero box keeps the 8.
    const TipButtonSettings s = TipButtonFromPen(PenSettings{}, GetParam().desktop);
    EXPECT_EQ(s.doubleClickMs, GetParam().expectedMs);
    EXPECT_FLOAT_EQ(s.doubleClickDistance, GetParam().expectedDistance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TipDoubleClick,
    ::testing::Values(DoubleClickCase{"Unreadable", std::nullopt, 400, 8.0f},
                      // A 4 x 4 box centred on the first click reaches 2 pixels either way.
                      DoubleClickCase{"Windows", MouseSettings{500, 4, 4, 4, 4}, 500, 2.0f},
                      DoubleClickCase{"WidenedForPens", MouseSettings{900, 40, 30, 20, 20}, 900, 15.0f},
                      DoubleClickCase{"NoTimeGiven", MouseSettings{0, 40, 40, 20, 20}, 400, 8.0f},
                      // GNOME's and KDE's settings carry a time but no box.
                      DoubleClickCase{"TimeWithoutBox", MouseSettings{300, 0, 0, 10, 10}, 300, 8.0f}),
    [](const ::testing::TestParamInfo<DoubleClickCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp::testing
