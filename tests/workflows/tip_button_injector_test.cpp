// The tip button through the pointer injector: what reaches the pointer output, in order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workflows/pointer_injector.h"

namespace zp {
namespace {

// Every move and button event as one line, in the order sent.
class EventLog final : public PointerOutput {
public:
    // Records the absolute coordinates exactly as received, so the expectations compare the
    // injector's own scaled values. Returning true reports every send as delivered.
    bool MoveAbsolute(int32_t ax, int32_t ay) override {
        lines.push_back("move " + std::to_string(ax) + "," + std::to_string(ay));
        return true;
    }
    // Any button other than Left is written as right.
    bool ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) override {
        lines.push_back(std::string(down ? "down " : "up ") + (button == PointerButton::Left ? "left " : "right ") +
                        std::to_string(ax) + "," + std::to_string(ay));
        return true;
    }
    // rfind with position 0 is a prefix test: a line is dropped only when it starts with "move",
    // so presses and releases stay in the order sent.
    std::vector<std::string> Buttons() const {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            if (l.rfind("move", 0) != 0) out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> lines;
};

// 1024 x 768: 65535 / 1024 and 65535 / 768 as float, products truncated.
std::string At(float x, float y) {
    // Both quotients are exact in float, and the cast truncates. At(100, 100): 6399.90 becomes
    // 6399 and 8533.20 becomes 8533, giving "6399,8533".
    return std::to_string(static_cast<int32_t>(x * (65535.0f / 1024.0f))) + "," +
           std::to_string(static_cast<int32_t>(y * (65535.0f / 768.0f)));
}

class TipInjector : public ::testing::Test {
protected:
    void SetUp() override {
        // Each clock read returns a value 33 larger than the last, as if every read fell on a new
        // 33 ms frame.
        injector.SetClock([this] { return now += 33; });
        TipButtonSettings s;
        s.enabled = true;
        // Only enabled is set; every other tip button setting keeps its default.
        injector.SetTipButton(s);
    }
    void Lift() {
        // Three frames without a spot, the number of dark frames the sequence tests use to let a
        // held button up or click an armed tap.
        for (int i = 0; i < 3; ++i) injector.Forget();
    }
    // Arms at (100.5, 100) (the pointer rests at (100, 100) by the dead band), drags to (110, 100).
    void StartStroke() {
        injector.MoveTo(100.0f, 100.0f);
        injector.MoveTo(100.5f, 100.0f);
        injector.MoveTo(110.0f, 100.0f);
    }

    // Built before the injector, which is constructed from out and desktop; members initialise in
    // declaration order, so these two must stay above it.
    FixedDesktopMetrics desktop{{1024, 768}};
    EventLog out;
    PointerInjector injector{out, desktop};
    int64_t now = 0;
};

TEST(TipInjectorOff, MovesAsAlwaysAndPressesNothing) {
    FixedDesktopMetrics desktop({1024, 768});
    EventLog out;
    PointerInjector injector(out, desktop);
    // This injector never gets SetTipButton. The five moves are 10 px apart, so the dead band
    // keeps none of them back.
    for (int i = 0; i < 5; ++i) injector.MoveTo(100.0f + 10.0f * static_cast<float>(i), 100.0f);
    for (int i = 0; i < 5; ++i) injector.Forget();
    injector.SpotOutside();
    injector.ReleaseButtons();
    injector.MoveToClientPoint({45, 45}, {0, 0});
    EXPECT_TRUE(out.Buttons().empty());
    // Five moves plus the single move of the park; Forget, SpotOutside and ReleaseButtons add no
    // line.
    EXPECT_EQ(out.lines.size(), 6u);
}

TEST_F(TipInjector, AStrokePressesWhereThePointerRestsAndReleasesWhereItEnded) {
    StartStroke();
    EXPECT_TRUE(injector.TipButtonHeld());
    Lift();
    // The first two moves both land at the rest point: the first frame, then the dead band holding
    // back 100.5. The press follows at that rest point, and the release comes at the last dragged
    // point.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"move " + At(100, 100), "move " + At(100, 100),
                                                   "down left " + At(100, 100), "move " + At(110, 100),
                                                   "up left " + At(110, 100)}));
    EXPECT_FALSE(injector.TipButtonHeld());
}

TEST_F(TipInjector, ADoubleClicksSecondTapGoesExactlyWhereTheFirstWent) {
    // The first tap arms at (100.5, 100.5) while the dead band holds the pointer at (100, 100).
    injector.MoveTo(100.0f, 100.0f);
    injector.MoveTo(100.5f, 100.5f);
    Lift();
    // 2 px off in each axis and soon after the first tap, so the press lands on the first tap's
    // point. The repeated frame arms it.
    injector.MoveTo(102.0f, 102.0f);
    injector.MoveTo(102.0f, 102.0f);
    Lift();
    EXPECT_EQ(out.Buttons(), (std::vector<std::string>{"down left " + At(100, 100), "up left " + At(100, 100),
                                                       "down left " + At(100, 100), "up left " + At(100, 100)}));
}

TEST_F(TipInjector, ParkingThePointerLetsTheButtonUpBeforeItMoves) {
    StartStroke();
    injector.MoveToClientPoint({45, 45}, {0, 0});
    ASSERT_GE(out.lines.size(), 2u);
    // The release comes first, at the last dragged point, and only then the move to (45, 45).
    EXPECT_EQ(out.lines[out.lines.size() - 2], "up left " + At(110, 100));
    EXPECT_EQ(out.lines.back(), "move " + At(45, 45));
}

TEST_F(TipInjector, EveryForcedWayOutReleasesOnceAndTheLitPenWaitsForALift) {
    StartStroke();
    injector.ReleaseButtons();
    // The second call finds nothing held and sends nothing.
    injector.ReleaseButtons();
    injector.MoveTo(150.0f, 100.0f);
    injector.MoveTo(160.0f, 100.0f);
    // These lit frames press nothing, because no lift has come since the forced release.
    injector.MoveTo(170.0f, 100.0f);
    EXPECT_EQ(out.Buttons(), (std::vector<std::string>{"down left " + At(100, 100), "up left " + At(110, 100)}));
}

TEST_F(TipInjector, TurningTheModeOffReleasesAHeldButton) {
    StartStroke();
    // Default-constructed settings let the held button up at once at (110, 100). The lift
    // afterwards has nothing left to release.
    injector.SetTipButton(TipButtonSettings{});
    EXPECT_EQ(out.Buttons(), (std::vector<std::string>{"down left " + At(100, 100), "up left " + At(110, 100)}));
    Lift();
    EXPECT_EQ(out.Buttons().size(), 2u);
}

TEST_F(TipInjector, ASpotOutsideTheDesktopCountsAsNoSpot) {
    StartStroke();
    // Spots outside the desktop count as dark frames: three of them release, just as Lift does.
    for (int i = 0; i < 3; ++i) injector.SpotOutside();
    EXPECT_EQ(out.Buttons(), (std::vector<std::string>{"down left " + At(100, 100), "up left " + At(110, 100)}));
}

TEST_F(TipInjector, StartingTrackingAgainReleasesAndBeginsAfresh) {
    StartStroke();
    injector.ResetTipButton();
    // After the reset the next stroke presses again at the same rest point, with no lift in
    // between.
    StartStroke();
    EXPECT_EQ(out.Buttons(), (std::vector<std::string>{"down left " + At(100, 100), "up left " + At(110, 100),
                                                       "down left " + At(100, 100)}));
}

}  // namespace
}  // namespace zp
