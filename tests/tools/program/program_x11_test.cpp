// The program on an X server (Xvfb, xcb platform): a screenshot of the main window in auto
// alignment, and the system-wide hot key Ctrl+Alt+Shift+G typed by xdotool reaching it.
#include <QProcess>
#include <QScreen>
#include <filesystem>

#include "app/app_runtime.h"
#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "platform/qt_desktop.h"
#include "tests/tools/program/program_fixture.h"
#include "tests/ui/x_display.h"
#include "text/language_module.h"

namespace zp::test {
namespace {

using ProgramOnX11 = ProgramRun;

TEST_F(ProgramOnX11, ShowsAutoAlignmentAndTakesTheHotKey) {
    if (!XDisplayReady()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";

    const std::string alignFirst = ActiveStringTable().Text(kTextAlignFirst);
    bool shot = false;
    bool keyTyped = false;
    bool exitPosted = false;
    QImage screenshot;
    QProcess xdotool;
    const int code = Run([&](ProgramParts& parts) {
        const ModeState& modes = parts.runtime.App().Modes();
        MainWindow* window = parts.desktop.Window();
        if (window == nullptr || modes.mode.Load() != ModeAutoAlign || modes.autoStep.Load() != 1) {
            return false;
        }
        if (!shot) {
            if (!window->isVisible()) return false;
            shot = true;
            screenshot = window->grab().toImage();
        }
        if (!keyTyped) {
            keyTyped = true;
            xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+g")});
            return false;
        }
        // The hot key asks for gain finding; without an alignment the program says to align first.
        if (!exitPosted && SawBoxStartingWith(alignFirst)) {
            exitPosted = true;
            parts.desktop.Post(WM_COMMAND, CmdExit, 0);
            return true;
        }
        return false;
    });
    xdotool.waitForFinished(10000);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shot);
    ASSERT_FALSE(screenshot.isNull());
    EXPECT_TRUE(screenshot.save(QString::fromStdString((TestOutputFolder() / "main_window.png").string())));
    EXPECT_TRUE(keyTyped);
    EXPECT_TRUE(exitPosted) << "the hot key did not reach the program";
    EXPECT_TRUE(shutDown_);
}

}  // namespace
}  // namespace zp::test
