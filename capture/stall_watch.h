// A camera that stops sending frames without any error: noticed after two seconds without a
// frame while it streams. The stream is restarted once; when that brings nothing either, the
// camera counts as removed. A stream's first frame, at the start and after the restart, is
// given longer: webcams power their sensor up and settle its exposure first, a second or more
// for many, and a loaded machine delays it further.
#pragma once

#include <cstdint>

namespace zp {

enum class StallVerdict { None, RestartStream, Removed };

inline constexpr double kStallSeconds = 2.0;
inline constexpr double kFirstFrameSeconds = 10.0;

class StallWatch {
public:
    // Capture starts (again): the time counts from now.
    void Reset(double now);
    // Called every little while. frames: frames begun so far; busy: a frame is still being
    // handled (the program holds the stream, not the camera).
    StallVerdict Check(uint64_t frames, bool busy, double now);

private:
    uint64_t frames_ = 0;
    double since_ = 0.0;
    bool restarted_ = false;
    bool awaitingFirstFrame_ = true;  // the stream has sent nothing since it (re)started
};

}  // namespace zp
