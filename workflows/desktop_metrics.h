// The desktop size as the platform layer reports it, behind an interface so that the
// alignment code runs in tests and tools without a display.
#pragma once

#include <opencv2/core/types.hpp>

namespace zp {

class DesktopSizeSource {
public:
    virtual ~DesktopSizeSource() = default;
    // The primary screen in pixels.
    virtual cv::Size DesktopSize() const = 0;
};

class FixedDesktopMetrics final : public DesktopSizeSource {
public:
    explicit FixedDesktopMetrics(cv::Size size) : size_(size) {}
    cv::Size DesktopSize() const override { return size_; }
    void SetDesktopSize(cv::Size size) { size_ = size; }

private:
    cv::Size size_;
};

}  // namespace zp
