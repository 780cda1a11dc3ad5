/*
 * Turns screen points into absolute pointer moves and button events, all under one lock. A move
 * passes through ToAbsoluteLocked, which applies a one-pixel dead band and scales by the desktop
 * size, and SendLocked hands the result to the output. With the tip button on, MoveTo lets the tip
 * button turn each spot into moves and presses, and SendEventsLocked places them. Public methods
 * take the lock; the Locked helpers expect it already held.
 */
#include "workflows/pointer_injector.h"

#include <chrono>
#include <cmath>

#include "workflows/screen_border.h"

namespace zp {

namespace {

bool InsideDesktop(cv::Point2f p, int32_t width, int32_t height) {
    // The far edge is inclusive: x equal to the width still counts as inside.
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
    // The band applies only when both points are inside; after Forget last_ is (-1, -1), outside,
    // so the next move goes through unchanged.
    if (InsideDesktop(last_, width_, height_) && InsideDesktop(next, width_, height_)) {
        // A pointer resting under a trembling pen stays until the spot has left the pixel.
        if (std::fabs(last_.x - x) < 1.0f) x = last_.x;
        if (std::fabs(last_.y - y) < 1.0f) y = last_.y;
    }
    // last_ stores the banded point, so the band is measured from where the pointer was sent:
    // 100.0, then 100.6 sends 100.0, then 101.2 sends 101.2.
    last_ = {x, y};
    // The cast truncates rather than rounds.
    return {TruncateToInt32(x * scaleX_), TruncateToInt32(y * scaleY_)};
}

void PointerInjector::SendLocked(float x, float y) {
    // The unbanded point is kept so SendEventsLocked can tell whether a button event names the
    // point just sent.
    lastRequested_ = {x, y};
    lastAbsolute_ = ToAbsoluteLocked(x, y);
    if (output_ != nullptr) output_->MoveAbsolute(lastAbsolute_.x, lastAbsolute_.y);
}

cv::Point PointerInjector::ToAbsoluteCoordinates(float x, float y) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ToAbsoluteLocked(x, y);
}

void PointerInjector::MoveTo(float x, float y) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tip_.Settings().enabled) {
        SendEventsLocked(tip_.Spot({x, y}, NowMs()));
        return;
    }
    SendLocked(x, y);
}

void PointerInjector::SendEventsLocked(const TipEvents& events) {
    for (const TipEvent& e : events) {
        if (e.kind == TipEvent::Move) {
            SendLocked(e.point.x, e.point.y);
            continue;
        }
        // A button at the point the pointer was last sent to goes where the pointer is. A press
        // on the previous press's point (a double-click's second tap) goes exactly where that
        // one went; at any other point the pointer goes there with the button.
        const bool press = e.kind == TipEvent::Press;
        if (press && pressMade_ && e.point == lastPressPoint_) {
            lastRequested_ = e.point;
            last_ = e.point;
            lastAbsolute_ = lastPressAbsolute_;
        } else if (e.point != lastRequested_) {
            lastRequested_ = e.point;
            lastAbsolute_ = ToAbsoluteLocked(e.point.x, e.point.y);
        }
        if (press) {
            pressMade_ = true;
            lastPressPoint_ = e.point;
            lastPressAbsolute_ = lastAbsolute_;
        }
        // With no output, the state still advances, so a later output continues from it.
        if (output_ != nullptr) {
            output_->ButtonAbsolute(lastAbsolute_.x, lastAbsolute_.y, e.button, e.kind == TipEvent::Press);
        }
    }
}

int64_t PointerInjector::NowMs() const {
    // A clock from SetClock takes precedence; otherwise milliseconds of the steady clock.
    if (clock_) return clock_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void PointerInjector::SetTipButton(const TipButtonSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The release comes only when switching from on to off and is sent before the new settings
    // replace the old.
    if (tip_.Settings().enabled && !settings.enabled) SendEventsLocked(tip_.ForceRelease());
    tip_.SetSettings(settings);
}

TipButtonSettings PointerInjector::TipSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tip_.Settings();
}

void PointerInjector::ResetTipButton() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A held button is released before the reset, so the reset never forgets a button still down
    // at the output.
    if (tip_.LeftHeld()) SendEventsLocked(tip_.ForceRelease());
    tip_.Reset();
}

void PointerInjector::SpotOutside() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tip_.Settings().enabled) SendEventsLocked(tip_.NoSpot(NowMs()));
}

void PointerInjector::ReleaseButtons() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tip_.Settings().enabled) SendEventsLocked(tip_.ForceRelease());
}

bool PointerInjector::TipButtonHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tip_.LeftHeld();
}

void PointerInjector::SetClock(std::function<int64_t()> nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(nowMs);
}

void PointerInjector::MoveToClientPoint(cv::Point client, cv::Point clientOrigin) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Parking the pointer is a way out of tracking: a held button must not drag it there.
    if (tip_.Settings().enabled) SendEventsLocked(tip_.ForceRelease());
    // The sum is the screen position; it goes through the dead band like any other move.
    SendLocked(static_cast<float>(client.x + clientOrigin.x), static_cast<float>(client.y + clientOrigin.y));
}

void PointerInjector::Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = {-1.0f, -1.0f};
    // With the tip button on, forgetting the point also tells the button there is no spot.
    if (tip_.Settings().enabled) SendEventsLocked(tip_.NoSpot(NowMs()));
}

void PointerInjector::SetOutput(PointerOutput* output) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null is accepted; every send checks for it.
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
