// Starts Xvfb on a free display before the QApplication, so the tray icon meets a real X server
// (QT_QPA_PLATFORM=xcb). Without a session bus Qt uses the classic XEmbed tray, which `trayer`
// provides in the tests that want a tray host.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "x_display.h"

#include "tests/support/child_process.h"
#include "tests/support/x_servers.h"

// libdbus keeps a buffer for the life of the process once Qt asked the session bus for a tray
// watcher; that is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Qt, GLib and Xlib are not built with ThreadSanitizer: their own threads (the X event reader,
// the GLib wake-up) synchronise in ways the tool cannot see. Reports from inside them are theirs.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6XcbQpa.so.6\ncalled_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6DBus.so.6\ncalled_from_lib:libxcb.so.1\n"
           "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libX11.so.6\n"
           "called_from_lib:libdbus-1.so.3\ncalled_from_lib:libXrender.so.1\n"
           "called_from_lib:libXext.so.6\ncalled_from_lib:libXi.so.6\n"
           "called_from_lib:libXfixes.so.3\ncalled_from_lib:libXcursor.so.1\n"
           "called_from_lib:libXrandr.so.2\n";
}

namespace zp::test {
namespace {


bool g_ready = false;

class XDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        xvfb_ = std::make_unique<XvfbServer>("1280x800x24");
        if (!xvfb_->Ready()) return;
        ::setenv("DISPLAY", xvfb_->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("WAYLAND_DISPLAY");
        static int argc = 1;
        static char name[] = "ui_tray_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        g_ready = true;
    }

    void TearDown() override {
        app_.reset();
        g_ready = false;
        xvfb_.reset();
    }

private:
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment);

}  // namespace

bool XDisplayReady() { return g_ready; }

Helper::Helper(std::vector<std::string> argv) : pid_(SpawnQuiet(argv)) {}

Helper::~Helper() { Stop(); }

void Helper::Stop() {
    StopChild(pid_);
    pid_ = -1;
}

}  // namespace zp::test
