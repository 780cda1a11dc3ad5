#include "sim/screen_source.h"

namespace zp::sim {

void StillScreen::Set(const cv::Mat& picture) {
    CV_Assert(picture.type() == CV_8UC3);
    std::lock_guard<std::mutex> lock(mutex_);
    picture_ = picture.clone();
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
