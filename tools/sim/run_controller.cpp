/*
 * Decides when a full run ends and ends it. ScriptEnd gives the end in simulated seconds. Once
 * Start runs it, RunController's timer compares that end with the simulated clock every tick. When
 * the script is over, or the simulated time stops moving, Quit records the mode and hot spots and
 * posts the program's own quit request. If the program is still running after a grace period of
 * wall time, the session is ended directly. Stalls and the grace period are measured in wall time;
 * the end is measured in simulated time.
 */
#include "tools/sim/run_controller.h"

#include <algorithm>

#include "app/app_runtime.h"
#include "app/window_messages.h"
#include "platform/qt_desktop.h"
#include "workflows/mode_state.h"
#include "workflows/pen_workflows.h"

namespace zp::simtool {
namespace {

constexpr double kTailSeconds = 3.0;       // run on this long after the script's last event
constexpr double kUnscriptedSeconds = 30;  // the length of a run without any script
constexpr double kStallSeconds = 20;       // wall seconds without a frame that end a run
constexpr double kQuitGraceSeconds = 15;   // wall seconds the program gets to shut down
constexpr int kControllerTickMs = 20;

}  // namespace

// Example: with no fixed duration, a pen path ending at 12 s and a light change at 10 s with a 4 s
// ramp give last = 14 and an end at 17 s. A scenario that schedules nothing runs 30 s.
double ScriptEnd(const sim::Scenario& scenario, const sim::PenPath& path) {
    if (scenario.timing.duration > 0) return scenario.timing.duration;
    double last = path.End();
    for (const auto& k : scenario.keys) last = std::max(last, k.time);
    for (const auto& b : scenario.buttons) last = std::max(last, b.time);
    for (const auto& c : scenario.commands) last = std::max(last, c.time);
    for (const auto& l : scenario.lightChanges) last = std::max(last, l.time + l.ramp);
    if (scenario.timing.unplugAt) last = std::max(last, *scenario.timing.unplugAt);
    if (scenario.timing.replugAt) last = std::max(last, *scenario.timing.replugAt);
    return last > 0 ? last + kTailSeconds : kUnscriptedSeconds;
}

RunController::RunController(ProgramParts& parts, std::function<double()> now, double end)
    : parts_(parts), now_(std::move(now)), end_(end) {
    timer_.setInterval(kControllerTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    lastChange_ = Clock::now();
}

void RunController::Tick() {
    const double t = now_();
    const auto wall = Clock::now();
    // A stall counts from the last change of the simulated time, so a sensor that stops delivering
    // frames is noticed although the timer keeps firing.
    if (t != lastTime_) {
        lastTime_ = t;
        lastChange_ = wall;
    }
    // Recorded only once, on the first tick where the mode value is at least ModeAutoAlign.
    if (!toFirstWorkflow_ && parts_.runtime.App().Modes().mode.Load() >= ModeAutoAlign) {
        toFirstWorkflow_ = std::chrono::duration<double>(wall - programStart_).count();
    }
    // Once quitAt_ is set, only the grace period is watched, so the quit is posted once.
    if (!quitAt_) {
        const double stalled = std::chrono::duration<double>(wall - lastChange_).count();
        if (t >= end_) {
            Quit();
        } else if (stalled >= kStallSeconds) {
            notes_.push_back("the sensor delivered no frame for " + std::to_string(int(kStallSeconds)) +
                             " s (simulated time " + std::to_string(t) + " s); run ended early");
            Quit();
        }
    } else if (std::chrono::duration<double>(wall - *quitAt_).count() >= kQuitGraceSeconds) {
        notes_.push_back("the program did not end on its quit request; the session was ended");
        timer_.stop();
        parts_.desktop.EndSession(false);
    }
}

// The callback runs and the hot spots are read before the quit is posted, because the program
// empties that list while shutting down.
void RunController::Quit() {
    if (beforeQuit_) beforeQuit_();
    modeAtEnd_ = parts_.runtime.App().Modes().mode.Load();
    hotSpotsAtEnd_ = parts_.workflows.Feed().HotSpots();
    quitAt_ = Clock::now();
    parts_.desktop.Post(MsgAppRequest, ReqQuit, 0);
}

}  // namespace zp::simtool
