// The pen screen over a monitor list: which monitor is chosen, what counts as a display change,
// the kept choice's file, and the program's first-start question and menu command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/pen_screen.h"
#include "app/window_messages.h"
#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

// A laptop panel on the left (primary) and a projector on the right.
const MonitorInfo kPanel{"eDP-1", {0, 0, 1920, 1080}, true};
// Rects are left, top, right, bottom: this one is 2944 - 1920 = 1024 wide and 768 high, right of
// the 1920-wide panel.
const MonitorInfo kProjector{"HDMI-1", {1920, 0, 2944, 768}, false};

// The monitor list, the kept name, and the index expected in that list, or none.
struct ChoiceCase {
    const char* label;
    MonitorList monitors;
    std::string chosen;
    std::optional<std::size_t> expected;
};

// A matching name wins. Failing that the primary is chosen, then the first monitor. The result is
// a position in the list as given, so a primary listed second gives 1, and an empty list gives no
// index.
TEST(PenScreenChoice, NamedMonitorElsePrimaryElseFirst) {
    const MonitorInfo unmarked{"DP-2", {0, 0, 800, 600}, false};
    const ChoiceCase cases[] = {
        {"the named monitor", {kPanel, kProjector}, "HDMI-1", 1},
        {"absent name: the primary", {kPanel, kProjector}, "DP-3", 0},
        {"absent name, primary listed second", {kProjector, kPanel}, "DP-3", 1},
        {"no name: the primary", {kProjector, kPanel}, "", 1},
        {"no primary marked: the first", {unmarked, kProjector}, "VGA-1", 0},
        {"no monitors", {}, "HDMI-1", std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(PenScreenIndex(c.monitors, c.chosen), c.expected) << c.label;
    }
    EXPECT_EQ(PrimaryMonitorName({kProjector, kPanel}), "eDP-1");
    EXPECT_EQ(PrimaryMonitorName({}), "");
}

// Layouts are compared regardless of order. A monitor added or removed, a changed rect, or a
// different name in the same place each count as a change.
TEST(PenScreenChoice, AddedRemovedResizedOrMovedMonitorsAreADisplayChange) {
    const MonitorList before{kPanel, kProjector};
    MonitorInfo resized = kProjector;
    resized.rect = {1920, 0, 1920 + 1280, 1024};
    MonitorInfo moved = kProjector;
    moved.rect = {0, 1080, 1024, 1848};
    MonitorInfo renamed = kProjector;
    renamed.name = "HDMI-2";
    MonitorInfo primaryMoved = kPanel;
    primaryMoved.primary = false;
    struct Case {
        const char* label;
        MonitorList after;
        bool change;
    };
    const Case cases[] = {
        {"unchanged", {kPanel, kProjector}, false},
        {"listed in another order", {kProjector, kPanel}, false},
        {"projector removed", {kPanel}, true},
        {"monitor added", {kPanel, kProjector, MonitorInfo{"DP-1", {2944, 0, 3744, 600}, false}}, true},
        {"projector resized", {kPanel, resized}, true},
        {"projector moved", {kPanel, moved}, true},
        {"another monitor in its place", {kPanel, renamed}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonitorLayoutChanged(before, c.after), c.change) << c.label;
    }
}

// The uinput device's 0 ... 65535 spans the layout's bounding box, as a desktop maps an absolute
// pointer: (device value) * (layout width) / 65535 + (layout left) is the desktop pixel.
TEST(PenScreenChoice, UinputMappingOverALayoutWithANegativeOffsetMonitor) {
    // The projector left of and above the primary panel.
    const MonitorInfo projector{"HDMI-1", {-1024, -200, 0, 568}, false};
    // The layout bounds are the union of the rects: left -1024, top -200, right 1920, bottom 1080.
    // As a PixelRect that is 2944 x 1280 from (-1024, -200).
    const MonitorList monitors{kPanel, projector};
    EXPECT_EQ(LayoutBounds(monitors), (DesktopRect{-1024, -200, 1920, 1080}));
    const PenArea area = PenAreaOf(monitors, 1);
    EXPECT_EQ(area.penScreen, (PixelRect{-1024, -200, 1024, 768}));
    EXPECT_EQ(area.layout, (PixelRect{-1024, -200, 2944, 1280}));

    struct Case {
        int32_t ax, ay;          // pen-screen absolute
        double pixelX, pixelY;   // the desktop pixel it must reach, by hand
    };
    const Case cases[] = {
        {0, 0, -1024.0, -200.0},
        {65535, 65535, 0.0, 568.0},            // the projector's far edge
        {32768, 32768, -512.0, 184.0},         // its middle
    };
    // For 32768: 32768 / 65535 of the projector's 1024 x 768 is about (512, 384), which is (-512,
    // 184) once the offset (-1024, -200) is added.
    for (const Case& c : cases) {
        const int32_t vx = PenAbsoluteToLayoutAbsolute(c.ax, area.penScreen.x, area.penScreen.width,
                                                       area.layout.x, area.layout.width);
        const int32_t vy = PenAbsoluteToLayoutAbsolute(c.ay, area.penScreen.y, area.penScreen.height,
                                                       area.layout.y, area.layout.height);
        // These lines invert the desktop's mapping, from a layout-wide device value back to a
        // desktop pixel.
        const double px = vx * 2944.0 / 65535.0 - 1024.0;
        const double py = vy * 1280.0 / 65535.0 - 200.0;
        // One device step is 2944 / 65535 of a pixel: the rounding stays far below a pixel.
        EXPECT_NEAR(px, c.pixelX, 0.05) << c.ax;
        EXPECT_NEAR(py, c.pixelY, 0.05) << c.ay;
    }
    // The panel as pen screen of the same layout: its left edge is 1024 pixels in.
    const PenArea panel = PenAreaOf(monitors, 0);
    // The panel's left edge lies 1024 pixels into the 2944-wide layout. The value rounds to the
    // nearest step rather than truncating.
    EXPECT_EQ(PenAbsoluteToLayoutAbsolute(0, panel.penScreen.x, panel.penScreen.width, panel.layout.x,
                                          panel.layout.width),
              22795);  // 1024 / 2944 * 65535 = 22794.78
    // One monitor only: the values pass unchanged.
    for (int32_t a : {0, 1, 12345, 65534, 65535}) {
        // When the pen screen is the whole layout, the mapping is the identity at both ends.
        EXPECT_EQ(PenAbsoluteToLayoutAbsolute(a, 0, 1024, 0, 1024), a);
    }
}

// The value is scaled to the pen screen's width and clamped to its pixels. 32768 gives 1920 + 512
// = 2432. Values at or beyond 65535 give the last pixel, 2943, and negative values give the first,
// 1920.
TEST(PenScreenChoice, XTestPixelIsThePenScreensOffsetPlusThePixelInside) {
    // The projector right of a 1920-wide panel: its middle is x 1920 + 512.
    EXPECT_EQ(PenAbsoluteToScreenPixel(0, 1920, 1024), 1920);
    EXPECT_EQ(PenAbsoluteToScreenPixel(32768, 1920, 1024), 2432);
    EXPECT_EQ(PenAbsoluteToScreenPixel(65535, 1920, 1024), 2943);
    EXPECT_EQ(PenAbsoluteToScreenPixel(70000, 1920, 1024), 2943);
    EXPECT_EQ(PenAbsoluteToScreenPixel(-3, 1920, 1024), 1920);
}

// Width and height come from the rect and the position is its top-left corner. ", primary" is
// added only for the marked monitor.
TEST(PenScreenChoice, MonitorsAreDescribedByNameSizeAndPosition) {
    EXPECT_EQ(DescribeMonitor(kPanel), "eDP-1: 1920 x 1080 at (0, 0), primary");
    EXPECT_EQ(DescribeMonitor({"HDMI-1", {-1024, 0, 0, 768}, false}), "HDMI-1: 1024 x 768 at (-1024, 0)");
}

// Only a monitor= line counts. Spaces around the key and value and a trailing CR are dropped,
// while spaces inside the name are kept. Comment lines and other keys are skipped, and an empty
// value, a line with no '=', or non-text bytes give no name.
TEST(MonitorFile, KeepsTheNameAndRefusesWhatHoldsNone) {
    EXPECT_EQ(ParseMonitorFile(FormatMonitorFile("HDMI-1")), "HDMI-1");
    EXPECT_EQ(ParseMonitorFile("# the projected monitor\r\n monitor = DP-2 \r\n"), "DP-2");
    EXPECT_EQ(ParseMonitorFile("other=1\nmonitor=Dell U2412M 1\n"), "Dell U2412M 1");
    EXPECT_EQ(ParseMonitorFile(""), std::nullopt);
    EXPECT_EQ(ParseMonitorFile("monitor=\n"), std::nullopt);
    EXPECT_EQ(ParseMonitorFile("HDMI-1\n"), std::nullopt);
    EXPECT_EQ(ParseMonitorFile(std::string("\x01\x02\xff", 3)), std::nullopt);
}

using PenScreenStart = AppHarness;

// With the single default monitor, the pen screen is set with an empty name and nothing is kept on
// disk.
TEST_F(PenScreenStart, OneMonitorIsNotAskedAndKeepsNoFile) {
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(desktop_.penScreenQuestions.empty());
    EXPECT_EQ(desktop_.penScreensUsed, (std::vector<std::string>{""}));
    EXPECT_FALSE(std::filesystem::exists(kMonitorFileName));
}

// The question preselects the primary, the answer is used and written to the monitor file, and the
// restarted app takes the kept name without asking.
TEST_F(PenScreenStart, SeveralMonitorsAreAskedOnceAndTheAnswerIsKept) {
    desktop_.monitors = {kPanel, kProjector};
    desktop_.penScreenAnswer = "HDMI-1";
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(desktop_.penScreenQuestions, (std::vector<std::string>{"eDP-1"}));  // primary preselected
    EXPECT_EQ(desktop_.penScreensUsed, (std::vector<std::string>{"HDMI-1"}));
    EXPECT_EQ(ReadMonitorFile(kMonitorFileName), "HDMI-1");

    // The next start takes the kept choice without asking.
    app_.reset();
    desktop_.penScreenQuestions.clear();
    desktop_.penScreensUsed.clear();
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(desktop_.penScreenQuestions.empty());
    EXPECT_EQ(desktop_.penScreensUsed, (std::vector<std::string>{"HDMI-1"}));
}

// No answer is set, so the question is cancelled. The primary, listed second here, is used and
// kept, and that kept file stops the question at the next start.
TEST_F(PenScreenStart, ACancelledFirstQuestionKeepsThePrimaryAndIsNotAskedAgain) {
    desktop_.monitors = {kProjector, kPanel};
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(desktop_.penScreenQuestions.size(), 1U);
    EXPECT_EQ(desktop_.penScreensUsed, (std::vector<std::string>{"eDP-1"}));
    EXPECT_EQ(ReadMonitorFile(kMonitorFileName), "eDP-1");
}

// The command preselects the kept choice, HDMI-1. The used list then holds the start-up choice and
// the new answer.
TEST_F(PenScreenStart, TheMenuCommandAsksWithThePresentChoiceAndKeepsTheAnswer) {
    desktop_.monitors = {kPanel, kProjector};
    ASSERT_TRUE(WriteMonitorFile(kMonitorFileName, "HDMI-1"));
    StartRunning();
    desktop_.penScreenAnswer = "eDP-1";
    Command(CmdPenScreen);
    EXPECT_EQ(desktop_.penScreenQuestions, (std::vector<std::string>{"HDMI-1"}));
    EXPECT_EQ(desktop_.penScreensUsed, (std::vector<std::string>{"HDMI-1", "eDP-1"}));
    EXPECT_EQ(ReadMonitorFile(kMonitorFileName), "eDP-1");
    // Cancelled: nothing changes.
    desktop_.penScreenAnswer.reset();
    // A cancelled question adds no entry to the used list and leaves the file as it was.
    Command(CmdPenScreen);
    EXPECT_EQ(desktop_.penScreensUsed.size(), 2U);
    EXPECT_EQ(ReadMonitorFile(kMonitorFileName), "eDP-1");
}

// Each pass builds a fresh tray and application over the same desktop. A warning box appears only
// when the pointer output is unavailable, and the tip gains a line in tracking only in that case,
// then loses it again on return to idle.
TEST_F(PenScreenStart, WithoutAPointerOutputStartUpSaysSoAndTheTrayTipWhileTracking) {
    for (const bool unavailable : {false, true}) {
        auto tray = std::make_unique<FakeTrayIcon>();
        FakeTrayIcon* icon = tray.get();
        // The fake tray is handed to the desktop before the application is built, so the app takes
        // it. The raw pointer stays valid for reading the tip after ownership moves.
        desktop_.nextTray = std::move(tray);
        app_ = std::make_unique<Application>(AppPorts{desktop_, messages_, sensor_, workflows_});
        workflows_.Attach(*app_);
        app_->SetPointerUnavailable(unavailable);
        // Boxes are counted as a difference because the second pass shares the desktop with the
        // first.
        const std::size_t boxesBefore = desktop_.Boxes().size();
        ASSERT_TRUE(app_->Start());
        Frame();
        Pump();
        const std::vector<MessageBoxRequest> boxes = desktop_.Boxes();
        ASSERT_EQ(boxes.size() - boxesBefore, unavailable ? 1U : 0U);
        if (unavailable) {
            EXPECT_EQ(boxes.back().style, box::kWarning);
            EXPECT_NE(boxes.back().text.find("/dev/uinput"), std::string::npos);
            EXPECT_NE(boxes.back().text.find("README"), std::string::npos);
        }
        // Hot spots and a found gain are set before entering tracking. The ASSERT then confirms
        // the mode change took.
        workflows_.hotSpotsEmpty = false;
        ForceMode(ModeIdle);
        app_->Modes().gainFound = 1;
        app_->EnterMode(ModeTrack);
        ASSERT_EQ(app_->Modes().mode.Load(), ModeTrack);
        // The line is the language's text of its id (the fake messages answer "text<id>").
        EXPECT_EQ(icon->tip.find("\ntext21320") != std::string::npos, unavailable) << icon->tip;
        app_->EnterMode(ModeIdle);
        EXPECT_EQ(icon->tip.find("text21320"), std::string::npos) << icon->tip;
        // Each pass shuts down and destroys its app, so the next pass starts from a clean
        // application.
        app_->Shutdown();
        app_.reset();
    }
}

}  // namespace
}  // namespace zp::testing
