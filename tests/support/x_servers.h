// Private X servers for tests that run programs on X, each on a free display number and stopped
// (by its own process id) with the object: Xvfb of a given screen size, and the X.Org server with
// its dummy video driver, whose outputs change modes as real monitors do.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zp::test {

class XvfbServer {
public:
    // screen: "WIDTHxHEIGHTxDEPTH", e.g. "1024x768x24".
    explicit XvfbServer(const std::string& screen);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Ready() const { return pid_ > 0; }
    // ":N" while ready.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Xorg with the dummy driver: a 1920 x 1080 output (DUMMY0) lit at start and more outputs
// (DUMMY1, ...) that xrandr can light and switch between the configuration's modes (1920 x 1080,
// 1600 x 900, 1024 x 768, 800 x 600; a screen up to 4096 x 2160). Its configuration and log are
// written into `folder`. It needs the right to start an X server (root, or a console user with
// the wrapper); it shares the current virtual terminal instead of switching to one of its own.
class DummyXorgServer {
public:
    explicit DummyXorgServer(const std::filesystem::path& folder);
    ~DummyXorgServer();
    DummyXorgServer(const DummyXorgServer&) = delete;
    DummyXorgServer& operator=(const DummyXorgServer&) = delete;

    bool Ready() const { return pid_ > 0; }
    const std::string& Display() const { return display_; }
    // Why it did not start: its log's error lines, or what is missing.
    const std::string& Problem() const { return problem_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

// Starts the server `command` makes for a display (":N") on the first display number whose
// socket and lock do not exist, waiting up to `patience` for its socket; a server that gives up
// (the number was taken meanwhile) makes way for the next number. Returns the server's process id
// (-1 when none started) and sets `display`.
pid_t StartOnFreeDisplay(const std::function<std::vector<std::string>(const std::string&)>& command,
                         std::chrono::milliseconds patience, std::string& display);

}  // namespace zp::test
