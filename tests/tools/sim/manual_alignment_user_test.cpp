// The simulated user who aligns by hand: it follows the program (asks for manual alignment when
// the program waits, starts the dots, touches the green dot, holds the button until the program
// moves on) instead of a timetable. A small stand-in for the program's manual alignment plays
// the other side: dots are asked for in order, a press is taken on a frame that sees the lit
// pen, a release before that gives the dot up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tools/sim/manual_alignment_user.h"
#include "workflows/mode_state.h"

namespace zp::simtool {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr int kDots = 9;

// The program's side, as the manual alignment flow runs: mode 5 waiting for its start, Ctrl+M,
// step 1 waiting, a click, preparing steps (1 s), step 5 asking for dots, computing, gain
// finding, tracking.
class StandInProgram {
public:
    explicit StandInProgram(bool takesPresses = true) : takesPresses_(takesPresses) {
        view_.mode = ModeAutoAlign;
        view_.autoStep = 1;
        for (int i = 0; i < kDots; ++i) dots_[i] = {100.0 + 80.0 * i, 700.0 - 50.0 * i};
    }

    const ProgramView& View() const { return view_; }
    bool ignoreRequests = false;

    void Apply(const UserAction& a, double now) {
        switch (a.what) {
            case UserDoes::AskForManualAlignment:
                ++requests;
                if (!ignoreRequests && view_.mode == ModeAutoAlign && view_.autoStep == 1) {
                    view_ = {};
                    view_.mode = ModeManualAlign;
                    view_.manualStep = 1;
                    enteredAt = now;
                }
                break;
            case UserDoes::StartDots:
                ++startClicks;
                startedAt = now;
                if (view_.mode == ModeManualAlign && view_.manualStep == 1) {
                    view_.manualStep = 2;
                    preparingSince_ = now;
                }
                break;
            case UserDoes::TouchAt:
                pen_ = a.at;
                lit_ = true;
                break;
            case UserDoes::LiftPen:
                lit_ = false;
                break;
            case UserDoes::PressButton:
                ++presses;
                if (view_.manualStep == 5 && input_ == 0) input_ = 1;
                if (!lit_ || view_.currentDot < 0 || pen_ != dots_[view_.currentDot]) ++pressesOffTheDot;
                break;
            case UserDoes::ReleaseButton:
                if (view_.manualStep == 5 && input_ == 1) input_ = 2;
                break;
            case UserDoes::PutPenDown:
                ++putDowns;
                break;
        }
    }

    void Frame(double now) {
        if (view_.mode == ModeManualAlign && view_.manualStep >= 2 && view_.manualStep <= 4) {
            if (lit_) litWhilePreparing = true;
            if (now - preparingSince_ >= 1.0) {
                view_.manualStep = 5;
                Ask(0);
            }
        } else if (view_.mode == ModeManualAlign && view_.manualStep == 5 && input_ != 0) {
            if (input_ == 1 && lit_ && takesPresses_) {
                taken.push_back(pen_);
                Next();
            } else if (input_ == 2) {
                taken.push_back({-1, -1});
                Next();
            }
        } else if (view_.mode == ModeManualAlign && view_.manualStep == 6) {
            view_ = {};
            view_.mode = ModeFindGain;
        } else if (view_.mode == ModeFindGain) {
            view_.mode = ModeTrack;
        }
    }

    std::array<cv::Point2d, kDots> dots_{};
    std::vector<cv::Point2d> taken;
    int requests = 0, startClicks = 0, presses = 0, pressesOffTheDot = 0, putDowns = 0;
    bool litWhilePreparing = false;
    double enteredAt = -1.0, startedAt = -1.0;

private:
    void Ask(int dot) {
        view_.currentDot = dot;
        view_.dotAt = dots_[dot];
    }
    void Next() {
        input_ = 0;
        if (static_cast<int>(taken.size()) == kDots) {
            view_.currentDot = -1;
            view_.manualStep = 6;
        } else {
            Ask(static_cast<int>(taken.size()));
        }
    }

    bool takesPresses_;
    ProgramView view_;
    cv::Point2d pen_;
    bool lit_ = false;
    int input_ = 0;
    double preparingSince_ = 0.0;
};

// The run's clock from one time to another: the program handles a frame, then the user looks
// at it.
void RunFor(StandInProgram& program, ManualAlignmentUser& user, double from, double to) {
    for (int n = static_cast<int>(std::ceil(from / kFrame)); n * kFrame < to; ++n) {
        const double now = n * kFrame;
        program.Frame(now);
        for (const UserAction& a : user.Look(program.View(), now)) program.Apply(a, now);
    }
}

TEST(ManualAlignmentUser, AlignsByHandDotByDotAndThenPutsThePenDown) {
    StandInProgram program;
    ManualAlignmentUser user;
    RunFor(program, user, 0.0, 30.0);

    EXPECT_EQ(program.View().mode, ModeTrack);
    EXPECT_EQ(program.requests, 1);
    EXPECT_EQ(program.startClicks, 1);
    // The waiting screen of manual alignment gets the user's reaction time, not a retry's wait.
    EXPECT_GE(program.startedAt - program.enteredAt, ManualAlignmentUser::kReactionSeconds);
    EXPECT_LT(program.startedAt - program.enteredAt, ManualAlignmentUser::kReactionSeconds + 0.1);
    ASSERT_EQ(program.taken.size(), static_cast<std::size_t>(kDots));
    for (int i = 0; i < kDots; ++i) EXPECT_EQ(program.taken[i], program.dots_[i]) << "dot " << i;
    EXPECT_EQ(program.presses, kDots);
    EXPECT_EQ(program.pressesOffTheDot, 0);
    EXPECT_FALSE(program.litWhilePreparing);  // a lit pen would spoil the threshold image
    EXPECT_EQ(program.putDowns, 1);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(user.Presses(), kDots);
}

TEST(ManualAlignmentUser, AsksAgainOnlyAfterTheRetryTimeWhenTheProgramDidNotFollow) {
    StandInProgram program;
    program.ignoreRequests = true;
    ManualAlignmentUser user;
    // Asks after looking for 0.5 s, then every 3 s.
    RunFor(program, user, 0.0, 0.45);
    EXPECT_EQ(program.requests, 0);
    RunFor(program, user, 0.45, 0.55);
    EXPECT_EQ(program.requests, 1);
    RunFor(program, user, 0.55, 3.45);
    EXPECT_EQ(program.requests, 1);
    RunFor(program, user, 3.45, 7.0);
    EXPECT_EQ(program.requests, 3);
    EXPECT_EQ(program.View().mode, ModeAutoAlign);
}

TEST(ManualAlignmentUser, DoesNothingWhileTheProgramDoesNotWaitForAnAlignment) {
    ManualAlignmentUser user;
    const struct {
        int32_t mode, autoStep;
    } busy[] = {{ModeNoSensor, 0}, {ModeStarting, 0}, {ModeAutoAlign, 3}, {ModeFindGain, 0}, {ModeTrack, 0}};
    for (const auto& b : busy) {
        ProgramView view;
        view.mode = b.mode;
        view.autoStep = b.autoStep;
        for (double t = 0; t < 10.0; t += 0.1) {
            EXPECT_TRUE(user.Look(view, t).empty()) << "mode " << b.mode << " at " << t;
        }
    }
    EXPECT_FALSE(user.Finished());
}

TEST(ManualAlignmentUser, ReleasesAPressTheProgramNeverTakesSoTheDotIsGivenUp) {
    StandInProgram program(/*takesPresses=*/false);
    ManualAlignmentUser user;
    RunFor(program, user, 0.0, 60.0);
    // Each untaken press is released at the hold limit; the release before a spot was seen
    // gives the dot up, so every dot is visited once and lost.
    EXPECT_EQ(program.presses, kDots);
    ASSERT_EQ(program.taken.size(), static_cast<std::size_t>(kDots));
    for (const cv::Point2d& p : program.taken) EXPECT_EQ(p, cv::Point2d(-1, -1));
}

TEST(ManualAlignmentUser, PressesOnlyAfterThePenRestedOnTheDot) {
    ManualAlignmentUser user;
    ProgramView view;
    view.mode = ModeManualAlign;
    view.manualStep = 5;
    view.currentDot = 3;
    view.dotAt = {400, 300};
    const std::vector<UserAction> first = user.Look(view, 10.0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (UserAction{UserDoes::TouchAt, {400, 300}}));
    EXPECT_TRUE(user.Look(view, 10.0 + ManualAlignmentUser::kAimSeconds - 0.01).empty());
    const std::vector<UserAction> press = user.Look(view, 10.0 + ManualAlignmentUser::kAimSeconds + 0.001);
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(press[0].what, UserDoes::PressButton);

    // A press the program does not take ends at the hold limit.
    EXPECT_TRUE(user.Look(view, 11.0).empty());
    const std::vector<UserAction> release = user.Look(view, 10.41 + ManualAlignmentUser::kHoldLimitSeconds);
    ASSERT_EQ(release.size(), 2u);
    EXPECT_EQ(release[0].what, UserDoes::ReleaseButton);
    EXPECT_EQ(release[1].what, UserDoes::LiftPen);
    // The dot drawn elsewhere (the board laid out anew) is touched where it is now.
    view.dotAt = {420, 310};
    const std::vector<UserAction> moved = user.Look(view, 16.0);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], (UserAction{UserDoes::TouchAt, {420, 310}}));

    // The hot spot check (step 7) wants no pen: a touching user lifts it.
    view.manualStep = 7;
    const std::vector<UserAction> hands = user.Look(view, 16.1);
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_EQ(hands[0].what, UserDoes::LiftPen);
}

TEST(DotScreenPosition, DotsSitOnTheBoardNodesOfTheirInnerCorners) {
    // The default 1024 x 768 layout by hand: the work area less 10 pixels a side, less a band of
    // 19 + 2 * 16 + 19 + 1 + 6 = 77 at the top and 2 * 19 at the bottom, is x 10 ... 1014 and
    // y 87 ... 720; cells 1004 / 8 = 125 by 633 / 6 = 105; the centred board starts at
    // (512 - 500, 403 - 315) = (12, 88). Inner corner (m, n) is node (m + 1, n + 1).
    AlignmentPattern pattern;
    pattern.SetBoardSize(7, 5);
    LayoutMetrics metrics;
    metrics.workRight = 1024;
    metrics.workBottom = 768;
    metrics.menuHeight = 19;
    metrics.captionHeight = 19;
    metrics.borderWidth = 1;
    metrics.lineHeight = 16;
    pattern.Layout(LayoutValues{}, metrics);
    const struct {
        int dot;
        double x, y;
    } cases[] = {
        {0, 137.5, 193.5},  {3, 512.5, 193.5},  {6, 887.5, 193.5},
        {14, 137.5, 403.5}, {17, 512.5, 403.5}, {20, 887.5, 403.5},
        {28, 137.5, 613.5}, {31, 512.5, 613.5}, {34, 887.5, 613.5},
    };
    for (const auto& c : cases) {
        const cv::Point2d p = DotScreenPosition(pattern, c.dot);
        EXPECT_DOUBLE_EQ(p.x, c.x) << "dot " << c.dot;
        EXPECT_DOUBLE_EQ(p.y, c.y) << "dot " << c.dot;
    }
}

}  // namespace
}  // namespace zp::simtool
