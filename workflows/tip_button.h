// The pen's light as its button, for pens without a receiver: a plain state machine fed with
// one observation a tracking frame (the spot's screen point, or none) and the time, answering
// the pointer moves and button events to send.
//
//   - The spot on `pressFrames` frames in a row arms a press at its point. While the spot stays
//     within `holdRadius` of that point the pointer rests there; when it leaves, the left button
//     goes down at the armed point and follows the spot (a drag); when the spot has been missing
//     for `releaseFrames` frames in a row the button comes up at the last point.
//   - A spot that stays within the radius for `rightClickMs` gives a right click at the armed
//     point instead, and nothing more until the pen is lifted. With `rightClickMs` 0 the left
//     button goes down as soon as the press is armed.
//   - A tap lifted while armed is a left click at the armed point. A press within the double-
//     click time and distance of the previous left press lands on that press's point, so a pen
//     that shakes a little still double-clicks.
//   - A forced release (the program leaves tracking, shows a message box, exits) lets a held
//     button up at once, drops an armed press, and presses nothing until the pen is lifted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "workflows/pointer_output.h"

namespace zp {

struct TipButtonSettings {
    bool enabled = false;
    int32_t pressFrames = 2;     // frames with a spot in a row that press
    int32_t releaseFrames = 3;   // frames without a spot in a row that release
    int32_t rightClickMs = 1000; // a still hold this long is a right click; 0: never
    float holdRadius = 4.0f;     // screen pixels a still pen may wander
    int32_t doubleClickMs = 400;
    float doubleClickDistance = 20.0f;  // screen pixels
};

struct TipEvent {
    enum Kind { Move, Press, Release };
    Kind kind = Move;
    PointerButton button = PointerButton::Left;
    cv::Point2f point;
    bool operator==(const TipEvent&) const = default;
};

// At most four events a frame (a right click: press and release; a drag's start: press, move).
struct TipEvents {
    std::array<TipEvent, 4> items{};
    std::size_t count = 0;
    void Add(TipEvent e) {
        if (count < items.size()) items[count++] = e;
    }
    const TipEvent* begin() const { return items.data(); }
    const TipEvent* end() const { return items.data() + count; }
};

class TipButton {
public:
    enum class State { Up, Armed, Down, WaitLift };

    explicit TipButton(const TipButtonSettings& settings = {}) : settings_(settings) {}

    // New settings keep the state; a held button is the caller's to release first.
    void SetSettings(const TipButtonSettings& settings) { settings_ = settings; }
    const TipButtonSettings& Settings() const { return settings_; }

    // Tracking starts: button up, nothing counted, no previous press.
    void Reset();
    // A frame whose spot maps to `point`, at `nowMs` (any steady clock).
    TipEvents Spot(cv::Point2f point, int64_t nowMs);
    // A frame without a usable spot.
    TipEvents NoSpot(int64_t nowMs);
    // Leaves the button up and waits for the pen to be lifted.
    TipEvents ForceRelease();

    State CurrentState() const { return state_; }
    bool LeftHeld() const { return state_ == State::Down; }

private:
    // The point a left press at `point` lands on (the previous press's for a double-click).
    cv::Point2f PressPoint(cv::Point2f point, int64_t nowMs) const;
    void NotePress(cv::Point2f point, int64_t nowMs);

    TipButtonSettings settings_;
    State state_ = State::Up;
    int32_t seen_ = 0;     // frames with a spot in a row (Up)
    int32_t missing_ = 0;  // frames without a spot in a row
    cv::Point2f armed_;    // Armed: the spot that armed the press
    int64_t armedAt_ = 0;
    cv::Point2f held_;     // Down: where the pointer is
    bool dragging_ = false;  // Down: the spot has left the press point's radius
    bool anyPress_ = false;
    cv::Point2f lastPress_;
    int64_t lastPressAt_ = 0;
};

}  // namespace zp
