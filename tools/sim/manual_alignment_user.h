// The user at the screen who aligns by hand: asks for manual alignment while the program waits
// for an alignment to start, starts the dots, then touches each dot the program shows in green
// with the lit pen and holds the pen's button until the program takes the dot. Afterwards the
// user puts the pen down and the scenario's path takes over.
//
// The user follows what the program shows, not a timetable: each look at the program (a
// ProgramView) gives what the user does next. No Qt here; a driver shows the program to the
// user and carries the actions out. Times are the simulated clock's seconds.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "board/alignment_pattern.h"

namespace zp::simtool {

// What the user sees of the program at one moment.
struct ProgramView {
    int32_t mode = 0;
    int32_t autoStep = 0;
    int32_t manualStep = 0;
    int32_t currentDot = -1;  // the green dot (a grid index), -1 while none is asked for
    cv::Point2d dotAt;        // its screen position
};

enum class UserDoes {
    AskForManualAlignment,  // the menu's key, Ctrl+M
    StartDots,              // a click of the pen's button on the waiting screen
    TouchAt,                // the pen's lit tip on the screen at `at`
    PressButton,
    ReleaseButton,
    LiftPen,                // the tip off the screen, unlit, where it was
    PutPenDown,             // the hand leaves the pen to the scenario's path
};

struct UserAction {
    UserDoes what = UserDoes::LiftPen;
    cv::Point2d at;  // TouchAt only
    bool operator==(const UserAction& other) const { return what == other.what && at == other.at; }
};

// Where the manual screen draws a dot: the centre of the pixel its cross is drawn through, at
// the board node of the dot's inner corner.
cv::Point2d DotScreenPosition(const AlignmentPattern& pattern, int32_t dot);

class ManualAlignmentUser {
public:
    // Seconds the user looks at a waiting screen before acting, and before trying again when
    // the program did not follow.
    static constexpr double kReactionSeconds = 0.5;
    static constexpr double kRetrySeconds = 3.0;
    // Seconds the lit pen rests on a dot before the button goes down.
    static constexpr double kAimSeconds = 0.4;
    // Seconds the button is held at most; longer than the program waits for a spot, so that
    // the program, not the user, gives a dot up.
    static constexpr double kHoldLimitSeconds = 5.0;

    std::vector<UserAction> Look(const ProgramView& view, double now);

    // Manual alignment was entered and left again: the user has put the pen down.
    bool Finished() const { return putDown_; }
    int32_t Presses() const { return presses_; }
    int32_t Requests() const { return requests_; }

private:
    // What the program waits for the user to do.
    enum class Wait { None, ForAlignment, ForDots };
    // True when the user acts on the wait now: after looking at it for the reaction time, and
    // again after each retry time while the program still waits.
    bool ActOnWait(Wait wait, double now);
    void TouchDots(const ProgramView& view, double now, std::vector<UserAction>& out);
    void Rest(std::vector<UserAction>& out);

    bool entered_ = false;   // manual alignment was seen
    bool putDown_ = false;
    Wait waitingFor_ = Wait::None;
    double waitingSince_ = 0.0;
    double lastTry_ = -1.0;
    bool touching_ = false;
    int32_t touchedDot_ = -1;
    cv::Point2d touchedAt_;
    double touchedSince_ = 0.0;
    bool buttonDown_ = false;
    int32_t pressedDot_ = -1;
    double pressedSince_ = 0.0;
    int32_t presses_ = 0;
    int32_t requests_ = 0;
};

}  // namespace zp::simtool
