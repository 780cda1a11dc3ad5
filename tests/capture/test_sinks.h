// Sinks and notification targets that record what the capture layer hands them.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "capture/frame_sink.h"
#include "capture/graph_notify.h"

namespace zp::test {

// Counts every delivery, keeps copies only when asked, and records whether its own calls ever
// overlap and whether frames still arrive after a test sets afterTeardown.
class RecordingSink : public FrameSink {
public:
    void OnMediaType(const BitmapInfoHeader& header) override {
        EnterCall();
        std::lock_guard<std::mutex> guard(lock_);
        headers_.push_back(header);
        LeaveCall();
    }
    // The copy is taken under the lock so the test thread can read Frames() while the capture
    // thread delivers; the counters are atomics and need no lock.
    void OnFrame(uint8_t* bytes, std::size_t length) override {
        EnterCall();
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (keepFrames_) {
                frames_.emplace_back(bytes, bytes + length);
            }
        }
        frames.fetch_add(1);
        if (afterTeardown.load()) {
            lateFrames.fetch_add(1);
        }
        LeaveCall();
    }
    std::vector<BitmapInfoHeader> Headers() {
        std::lock_guard<std::mutex> guard(lock_);
        return headers_;
    }
    std::vector<std::vector<uint8_t>> Frames() {
        std::lock_guard<std::mutex> guard(lock_);
        return frames_;
    }
    // Off by default, so only the tests that compare pixels pay for copying every frame.
    void KeepFrames(bool keep) { keepFrames_ = keep; }

    std::atomic<int> frames{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> lateFrames{0};
    std::atomic<bool> afterTeardown{false};

private:
    // exchange returns the previous flag, so a call that enters before another has left finds true
    // and counts one overlap.
    void EnterCall() {
        if (inCall_.exchange(true)) {
            overlaps.fetch_add(1);
        }
    }
    void LeaveCall() { inCall_.store(false); }

    std::mutex lock_;
    std::vector<BitmapInfoHeader> headers_;
    std::vector<std::vector<uint8_t>> frames_;
    std::atomic<bool> keepFrames_{false};
    std::atomic<bool> inCall_{false};
};

class CountingTarget : public GraphNotifyTarget {
public:
    // Only counts the posts; nothing is delivered or checked here.
    void PostGraphNotification() override { posts.fetch_add(1); }
    std::atomic<int> posts{0};
};

}  // namespace zp::test
