#include "sim/screen_source.h"

namespace zp::sim {

void StillScreen::Set(const cv::Mat& picture) {
    CV_Assert(picture.type() == CV_8UC3);
    std::lock_guard<std::mutex> lock(mutex_);
    // Into the same buffer each time while the size stays: a screen is set every frame period.
    picture.copyTo(picture_);
    ++version_;
}

uint64_t StillScreen::Capture(uint64_t version, cv::Mat& picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (version != version_ && !picture_.empty()) {
        picture_.copyTo(picture);
    }
    return version_;
}

}  // namespace zp::sim
