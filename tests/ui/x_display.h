// A private X server (Xvfb) for the tests of this executable, and helper programs started on it.
// The QApplication of the executable runs on it through the xcb platform.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zp::test {

// True when the X server came up (tests skip otherwise).
bool XDisplayReady();

// A program started on the test display; stopped (by its own pid) with the object.
class Helper {
public:
    explicit Helper(std::vector<std::string> argv);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool Running() const { return pid_ > 0; }
    void Stop();

private:
    pid_t pid_ = -1;
};

}  // namespace zp::test
