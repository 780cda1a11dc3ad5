// The program's own X connections on a private X server (Xvfb): the hot key follows a changed
// keyboard mapping and sees key presses that a registration's round trip read early, and a
// lost server ends the pointer output's connection without ending the process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/x11_connection_loss.h"
#include "platform/x11_hot_key.h"
#include "platform/xtest_pointer_output.h"
#include "tests/support/child_process.h"
#include "tests/support/x_servers.h"

// libdbus keeps a buffer for the life of the process once Qt asked the session bus anything;
// that is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Qt, Xlib and their helpers are not built with ThreadSanitizer.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6XcbQpa.so.6\ncalled_from_lib:libxcb.so.1\n"
           "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libX11.so.6\n";
}

namespace zp {
namespace {

bool g_ready = false;

// One X server for the executable, with the QApplication on it through xcb.
class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        xvfb_ = std::make_unique<test::XvfbServer>("640x480x24");
        if (!xvfb_->Ready()) return;
        ::setenv("DISPLAY", xvfb_->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        static int argc = 1;
        static char program[] = "platform_x11_tests";
        static char* argv[] = {program, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        g_ready = true;
    }
    void TearDown() override {
        app_.reset();
        g_ready = false;
        xvfb_.reset();
    }

private:
    std::unique_ptr<test::XvfbServer> xvfb_;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

bool WaitFor(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

constexpr std::uint32_t kCtrlAltShift = 0x7;

// A connection of the test's own, playing the user at the keyboard.
class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_ready) GTEST_SKIP() << "no X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }

    void Chord(KeyCode key) {
        const KeySym modifiers[] = {XK_Control_L, XK_Alt_L, XK_Shift_L};
        for (KeySym m : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        for (KeySym m : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), False, CurrentTime);
        XSync(display, False);
    }

    Display* display = nullptr;
};

TEST_F(HotKeyTest, PressReadByARegistrationsRoundTripIsSeen) {
    X11HotKey hotKey;
    int pressed = 0;
    QObject::connect(&hotKey, &X11HotKey::Pressed, [&](int id) { pressed += id == 1 ? 1 : 0; });
    ASSERT_TRUE(hotKey.Register(1, kCtrlAltShift, 'G'));
    Chord(XKeysymToKeycode(display, XK_g));
    // No event loop in between: the next registration's round trip reads the press from the
    // socket into Xlib's queue, after which the socket has nothing to announce.
    ASSERT_TRUE(hotKey.Register(2, kCtrlAltShift, 'H'));
    EXPECT_TRUE(WaitFor([&] { return pressed == 1; }));
}

TEST_F(HotKeyTest, FollowsAChangedKeyboardMapping) {
    X11HotKey hotKey;
    int pressed = 0;
    QObject::connect(&hotKey, &X11HotKey::Pressed, [&](int id) { pressed += id == 1 ? 1 : 0; });
    ASSERT_TRUE(hotKey.Register(1, kCtrlAltShift, 'G'));

    // The "g" key moves to a keycode that had nothing on it.
    int minimum = 0, maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perCode);
    ASSERT_NE(map, nullptr);
    int unused = 0;
    for (int code = maximum; code >= minimum && unused == 0; --code) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k) empty = empty && map[(code - minimum) * perCode + k] == NoSymbol;
        if (empty) unused = code;
    }
    XFree(map);
    ASSERT_NE(unused, 0);
    const KeyCode old = XKeysymToKeycode(display, XK_g);
    int oldCount = 0;
    KeySym* oldSyms = XGetKeyboardMapping(display, old, 1, &oldCount);
    std::vector<KeySym> saved(oldSyms, oldSyms + oldCount);
    XFree(oldSyms);
    KeySym moved[] = {XK_g, XK_G};
    KeySym none[] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display, unused, 2, moved, 1);
    XChangeKeyboardMapping(display, old, 2, none, 1);
    XSync(display, False);
    // Give the hot key's connection the mapping change.
    WaitFor([] { return false; }, 300);

    Chord(static_cast<KeyCode>(unused));
    EXPECT_TRUE(WaitFor([&] { return pressed == 1; }));

    XChangeKeyboardMapping(display, old, oldCount, saved.data(), 1);
    XChangeKeyboardMapping(display, unused, 2, none, 1);
    XSync(display, False);
    WaitFor([] { return false; }, 100);
}

// The pointer output sends from the capture thread. A lost server there used to end the
// process inside Xlib; now the connection is dropped, the loss is reported, and the output
// stays usable (its moves fail) until it is destroyed.
std::atomic<int> g_losses{0};

TEST(XConnectionLoss, PointerOutputSurvivesAndReports) {
    auto server = std::make_unique<test::XvfbServer>("640x480x24");
    if (!server->Ready()) GTEST_SKIP() << "no X server";
    const std::string name = server->Display();
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only Xlib and the pointer output here; the verdict is the exit code.
        ::setenv("DISPLAY", name.c_str(), 1);
        SetX11ConnectionLossHandler([] { ++g_losses; });
        int code = 4;
        {
            XTestPointerOutput output;
            if (output.Available()) {
                char byte = 'r';
                (void)!::write(ready[1], &byte, 1);
                (void)!::read(go[0], &byte, 1);
                // No new thread after a fork of a threaded process: the moves come from here.
                for (int i = 0; i < 20; ++i) {
                    output.MoveAbsolute(i * 1000, i * 1000);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                code = g_losses.load() == 1 ? 0 : 3;
            }
        }
        ::_exit(code);
    }
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    server.reset();  // the X server goes away under the open connection
    byte = 'g';
    (void)!::write(go[1], &byte, 1);
    int status = -1;
    for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) != child; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i == 499) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
    for (int end : {ready[0], ready[1], go[0], go[1]}) ::close(end);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: ended by Xlib; 3: loss not reported";
}

}  // namespace
}  // namespace zp
