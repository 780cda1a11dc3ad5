/*
 * Counts time from the last frame-count change or busy check, and escalates a silent stream first
 * to one restart, then to removal.
 */
#include "capture/stall_watch.h"

namespace zp {

void StallWatch::Reset(double now) {
    since_ = now;
    restarted_ = false;
    awaitingFirstFrame_ = true;
}

StallVerdict StallWatch::Check(uint64_t frames, bool busy, double now) {
    if (frames != frames_ || busy) {
        if (frames != frames_) {
            restarted_ = false;
            awaitingFirstFrame_ = false;
        }
        frames_ = frames;
        since_ = now;
        return StallVerdict::None;
    }
    // The limit is 10 s until a frame arrives, then 2 s; e.g. frames flowing, unchanged since 3.0,
    // at 5.5 gives RestartStream.
    if (now - since_ < (awaitingFirstFrame_ ? kFirstFrameSeconds : kStallSeconds)) return StallVerdict::None;
    since_ = now;
    if (restarted_) return StallVerdict::Removed;
    restarted_ = true;
    awaitingFirstFrame_ = true;
    return StallVerdict::RestartStream;
}

}  // namespace zp
