// The program's main window on an X server (Xvfb, xcb platform) after it has been laid out: a
// work area the window manager changes moves the alignment board, and the screen tuning panel
// opens in the middle of the client area as it is shown.
#include <QScreen>

#include "app/app_runtime.h"
#include "app/pen_workflow_host.h"
#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "platform/qt_desktop.h"
#include "tests/tools/program/program_fixture.h"
#include "tests/tools/program/x_work_area.h"
#include "tests/ui/x_display.h"
#include "workflows/pen_workflows.h"

namespace zp::test {
namespace {

using ProgramWindowOnX11 = ProgramRun;

// The main window shown and laid out, auto alignment waiting for the user.
bool WaitingAndShown(ProgramParts& parts) {
    const ModeState& modes = parts.runtime.App().Modes();
    MainWindow* window = parts.desktop.Window();
    return window != nullptr && window->isVisible() && modes.mode.Load() == ModeAutoAlign &&
           modes.autoStep.Load() == 1;
}

TEST_F(ProgramWindowOnX11, AWorkAreaChangedByTheWindowManagerMovesTheBoard) {
    if (!XDisplayReady()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A 64-pixel panel appears along the top of the screen.
    const int panel = 64;
    bool announced = false;
    int polls = 0;
    cv::Point before;
    cv::Point after;
    cv::Point expected;
    DesktopRect workArea{};
    const int code = Run([&](ProgramParts& parts) {
        if (!WaitingAndShown(parts)) return false;
        const AlignmentPattern& pattern = parts.workflows.Context().pattern;
        if (!announced) {
            before = pattern.NodePosition(0, 0);
            announced = AnnounceWorkArea(0, panel, screen.width(), screen.height() - panel);
            if (!announced) {
                parts.desktop.Post(WM_COMMAND, CmdExit, 0);
                return true;
            }
            return false;
        }
        workArea = parts.desktop.Metrics().workArea;
        if (workArea.top != panel && ++polls < 400) return false;  // two seconds at most
        after = pattern.NodePosition(0, 0);
        // Where the layout puts the board for the new metrics, with the values it keeps.
        AlignmentPattern fresh;
        fresh.SetBoardSize(pattern.Columns(), pattern.Rows());
        fresh.Layout(pattern.Values(), parts.runtime.Host()->PatternMetrics());
        expected = fresh.NodePosition(0, 0);
        parts.desktop.Post(WM_COMMAND, CmdExit, 0);
        return true;
    });
    WithdrawWorkArea();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(announced) << "cannot open the X display";
    ASSERT_EQ(workArea.top, panel) << "Qt did not take the new work area";
    EXPECT_EQ(workArea.bottom, screen.height());
    EXPECT_EQ(after, expected);
    EXPECT_GT(after.y, before.y) << "the board stayed under the panel";
}

TEST_F(ProgramWindowOnX11, TheTuningPanelOpensInTheMiddleOfTheShownClientArea) {
    if (!XDisplayReady()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    DesktopRect panel{};
    QSize client;
    const int code = Run([&](ProgramParts& parts) {
        if (!WaitingAndShown(parts)) return false;
        Application& app = parts.runtime.App();
        // As if tracking ran; no frame reaches a workflow meanwhile.
        app.Gates().framesSuspended = 1;
        app.Modes().mode = ModeTrack;
        app.OpenPanel();  // what Ctrl+E does while tracking
        panel = app.Panel().Rect();
        client = parts.desktop.Window()->Client()->size();
        app.ClosePanel();
        app.Modes().mode = ModeIdle;
        parts.desktop.Post(WM_COMMAND, CmdExit, 0);
        return true;
    });
    EXPECT_EQ(code, 0);
    ASSERT_GT(client.width(), 130);
    const int left = (client.width() - 130) / 2;
    const int top = (client.height() - 200) / 2;
    EXPECT_EQ(panel, (DesktopRect{left, top, left + 130, top + 200}));
}

}  // namespace
}  // namespace zp::test
