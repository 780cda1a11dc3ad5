// Starts Xvfb on a free display before the QApplication, so the tray icon meets a real X server
// (QT_QPA_PLATFORM=xcb). Without a session bus Qt uses the classic XEmbed tray, which `trayer`
// provides in the tests that want a tray host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "x_display.h"

#include "tests/support/child_process.h"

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
        if (!ProgramExists("Xvfb")) return;
        // A display number of our own: the first whose socket and lock do not exist.
        for (int display = 90 + ::getpid() % 50; display < 400; ++display) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            xvfb_ = SpawnQuiet({"Xvfb", ":" + std::to_string(display), "-screen", "0", "1280x800x24",
                           "-nolisten", "tcp"});
            if (xvfb_ <= 0) return;
            for (int wait = 0; wait < 100 && !std::filesystem::exists(socket); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!std::filesystem::exists(socket)) {
                StopChild(xvfb_);
                xvfb_ = -1;
                continue;  // lost a race for this number: try the next
            }
            const std::string name = ":" + std::to_string(display);
            ::setenv("DISPLAY", name.c_str(), 1);
            break;
        }
        if (xvfb_ <= 0) return;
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
        StopChild(xvfb_);
    }

private:
    pid_t xvfb_ = -1;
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

bool ProgramExists(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace zp::test
