// The virtual screen: whatever supplies the picture the desktop shows. In a full run it is the
// program's topmost full-screen window; the render command and the tests give a fixed image.
#pragma once

#include <cstdint>
#include <mutex>

#include <opencv2/core.hpp>

namespace zp::sim {

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Copies the current desktop picture (BGR, 8 bits, at the desktop size) into picture when it
    // changed since version; returns the current version. Called on the streaming thread.
    virtual uint64_t Capture(uint64_t version, cv::Mat& picture) = 0;
};

// A picture set from outside; safe to set from one thread while another captures.
class StillScreen : public ScreenSource {
public:
    StillScreen() = default;
    explicit StillScreen(const cv::Mat& picture) { Set(picture); }

    void Set(const cv::Mat& picture);
    uint64_t Capture(uint64_t version, cv::Mat& picture) override;

private:
    std::mutex mutex_;
    cv::Mat picture_;
    uint64_t version_ = 0;
};

}  // namespace zp::sim
