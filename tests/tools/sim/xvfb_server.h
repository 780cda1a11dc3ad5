// A private X server (Xvfb) of a given screen size on a free display number, for tests that run
// programs on X; stopped (by its own process id) with the object.
#pragma once

#include <sys/types.h>

#include <string>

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

// Whether a program can be found on PATH.
bool OnPath(const std::string& name);

}  // namespace zp::test
