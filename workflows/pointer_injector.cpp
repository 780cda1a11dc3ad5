#include "workflows/pointer_injector.h"

#include <cmath>

#include "workflows/screen_border.h"

namespace zp {

namespace {

bool InsideDesktop(cv::Point2f p, int32_t width, int32_t height) {
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(width) && p.y <= static_cast<float>(height);
}

}  // namespace

PointerInjector::PointerInjector(PointerOutput& output, const DesktopSizeSource& desktop)
    : output_(&output), desktop_(desktop) {
    Rescale();
}

void PointerInjector::Rescale() {
    const cv::Size size = desktop_.DesktopSize();
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = size.width;
    height_ = size.height;
    // A desktop without pixels has no absolute position to send; every move then lands at 0.
    scaleX_ = width_ > 0 ? static_cast<float>(kAbsoluteRange) / static_cast<float>(width_) : 0.0f;
    scaleY_ = height_ > 0 ? static_cast<float>(kAbsoluteRange) / static_cast<float>(height_) : 0.0f;
}

cv::Point PointerInjector::ToAbsoluteLocked(float x, float y) {
    const cv::Point2f next{x, y};
    if (InsideDesktop(last_, width_, height_) && InsideDesktop(next, width_, height_)) {
        // A pointer resting under a trembling pen stays until the spot has left the pixel.
        if (std::fabs(last_.x - x) < 1.0f) x = last_.x;
        if (std::fabs(last_.y - y) < 1.0f) y = last_.y;
    }
    last_ = {x, y};
    return {TruncateToInt32(x * scaleX_), TruncateToInt32(y * scaleY_)};
}

void PointerInjector::SendLocked(float x, float y) {
    lastAbsolute_ = ToAbsoluteLocked(x, y);
    if (output_ != nullptr) output_->MoveAbsolute(lastAbsolute_.x, lastAbsolute_.y);
}

cv::Point PointerInjector::ToAbsoluteCoordinates(float x, float y) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ToAbsoluteLocked(x, y);
}

void PointerInjector::MoveTo(float x, float y) {
    std::lock_guard<std::mutex> lock(mutex_);
    SendLocked(x, y);
}

void PointerInjector::MoveToClientPoint(cv::Point client, cv::Point clientOrigin) {
    std::lock_guard<std::mutex> lock(mutex_);
    SendLocked(static_cast<float>(client.x + clientOrigin.x), static_cast<float>(client.y + clientOrigin.y));
}

void PointerInjector::Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = {-1.0f, -1.0f};
}

void PointerInjector::SetOutput(PointerOutput* output) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_ = output;
}

cv::Point2f PointerInjector::LastPoint() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

cv::Point PointerInjector::LastAbsolute() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastAbsolute_;
}

cv::Size PointerInjector::Desktop() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {width_, height_};
}

}  // namespace zp
