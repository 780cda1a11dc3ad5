/*
 * Spot and NoSpot are each called once per tracking frame and return that frame's events. state_,
 * with the seen_ and missing_ run counters, carries a press across frames. PressPoint and
 * NotePress remember the last left press, so a press close to it in time and place lands on the
 * same point. ForceRelease moves to WaitLift, which only moves the pointer until NoSpot has
 * counted releaseFrames and returns to Up.
 */
#include "workflows/tip_button.h"

#include <cmath>

namespace zp {

namespace {

float Distance(cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

TipEvent Event(TipEvent::Kind kind, PointerButton button, cv::Point2f point) { return {kind, button, point}; }
TipEvent MoveEvent(cv::Point2f point) { return {TipEvent::Move, PointerButton::Left, point}; }

}  // namespace

void TipButton::Reset() {
    state_ = State::Up;
    seen_ = 0;
    missing_ = 0;
    dragging_ = false;
    anyPress_ = false;
}

cv::Point2f TipButton::PressPoint(cv::Point2f point, int64_t nowMs) const {
    // anyPress_ guards the first press. For example, a previous press at 1000 ms, now 1300 ms with
    // doubleClickMs 400, and a distance of 12 within 20: the press lands on the previous point.
    const bool soon = anyPress_ && nowMs - lastPressAt_ <= settings_.doubleClickMs;
    return soon && Distance(point, lastPress_) <= settings_.doubleClickDistance ? lastPress_ : point;
}

void TipButton::NotePress(cv::Point2f point, int64_t nowMs) {
    anyPress_ = true;
    lastPress_ = point;
    lastPressAt_ = nowMs;
}

TipEvents TipButton::Spot(cv::Point2f point, int64_t nowMs) {
    TipEvents out;
    // A spot breaks any run of missing frames.
    missing_ = 0;
    switch (state_) {
        case State::Up:
            out.Add(MoveEvent(point));
            // With pressFrames 2, the first frame only moves the pointer and the second arms the
            // press.
            if (++seen_ < settings_.pressFrames) break;
            seen_ = 0;
            if (settings_.rightClickMs > 0) {
                state_ = State::Armed;
                armed_ = point;
                armedAt_ = nowMs;
                break;
            }
            // Without the right click there is nothing to wait for: the button goes down now.
            held_ = PressPoint(point, nowMs);
            NotePress(held_, nowMs);
            out.Add(Event(TipEvent::Press, PointerButton::Left, held_));
            state_ = State::Down;
            dragging_ = false;
            break;
        case State::Armed:
            // Leaving the radius starts a drag. The press goes at the armed point, then the
            // pointer moves to the spot, so dragging_ is already true.
            if (Distance(point, armed_) > settings_.holdRadius) {
                held_ = PressPoint(armed_, nowMs);
                NotePress(held_, nowMs);
                out.Add(Event(TipEvent::Press, PointerButton::Left, held_));
                out.Add(MoveEvent(point));
                held_ = point;
                state_ = State::Down;
                dragging_ = true;
            } else if (nowMs - armedAt_ >= settings_.rightClickMs) {
                out.Add(Event(TipEvent::Press, PointerButton::Right, armed_));
                out.Add(Event(TipEvent::Release, PointerButton::Right, armed_));
                state_ = State::WaitLift;
            }
            break;
        case State::Down:
            // Until the spot leaves the press point's radius a trembling pen drags nothing.
            if (!dragging_ && Distance(point, held_) <= settings_.holdRadius) break;
            dragging_ = true;
            held_ = point;
            out.Add(MoveEvent(point));
            break;
        case State::WaitLift:
            out.Add(MoveEvent(point));
            break;
    }
    return out;
}

TipEvents TipButton::NoSpot(int64_t nowMs) {
    TipEvents out;
    seen_ = 0;
    // Missing frames are ignored in Up. Any other state needs releaseFrames of them in a row; with
    // 3, the third missing frame acts.
    if (state_ == State::Up || ++missing_ < settings_.releaseFrames) return out;
    missing_ = 0;
    switch (state_) {
        case State::Armed: {
            // A tap: a click where it armed.
            const cv::Point2f p = PressPoint(armed_, nowMs);
            NotePress(p, nowMs);
            out.Add(Event(TipEvent::Press, PointerButton::Left, p));
            out.Add(Event(TipEvent::Release, PointerButton::Left, p));
            break;
        }
        case State::Down:
            // The button comes up at held_, the last point the pointer was moved to.
            out.Add(Event(TipEvent::Release, PointerButton::Left, held_));
            break;
        default:
            break;
    }
    // Every state that gets here returns to Up; WaitLift does so without any event.
    state_ = State::Up;
    return out;
}

TipEvents TipButton::ForceRelease() {
    TipEvents out;
    // An armed press is dropped without a click, and only a held button gets a release.
    if (state_ == State::Down) out.Add(Event(TipEvent::Release, PointerButton::Left, held_));
    state_ = State::WaitLift;
    seen_ = 0;
    missing_ = 0;
    return out;
}

}  // namespace zp
