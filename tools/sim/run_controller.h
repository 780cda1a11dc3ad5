// When a full run ends: the end of the scenario's script, and the controller that ends the
// program through its own exit path.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/pen_path.h"
#include "sim/scenario.h"
#include "tools/program/program.h"
#include "workflows/hot_spots.h"

namespace zp::simtool {

// The end of a scripted run: its duration, else a little after the last thing the scenario
// makes happen (the pen's path, a key, a button, a change of the light, the unplugging), so that
// the program has time to react to it.
double ScriptEnd(const sim::Scenario& scenario, const sim::PenPath& path);

// Ends the run through the program's own exit path once the script is over, or when the
// sensor has stopped for good; remembers the mode the program was in.
class RunController final : public QObject {
public:
    // now: the simulated time; end: when the script is over, in simulated seconds.
    RunController(ProgramParts& parts, std::function<double()> now, double end);
    void Start() { timer_.start(); }
    // Called once, just before the program is asked to quit.
    void SetBeforeQuit(std::function<void()> beforeQuit) { beforeQuit_ = std::move(beforeQuit); }
    std::optional<int> ModeAtEnd() const { return modeAtEnd_; }
    // The hot spot list as gain finding left it; the program empties it while shutting down.
    std::optional<HotSpotList> HotSpotsAtEnd() const { return hotSpotsAtEnd_; }
    const std::vector<std::string>& Notes() const { return notes_; }
    // When the program started (before its QApplication), for the time to its first workflow.
    void SetProgramStart(std::chrono::steady_clock::time_point start) { programStart_ = start; }
    // Wall seconds from the program's start until it was first seen in a workflow (an alignment,
    // gain finding or tracking); none when it never got there.
    std::optional<double> SecondsToFirstWorkflow() const { return toFirstWorkflow_; }
    // Ends the run now, as at the end of the script (main thread; once).
    void EndNow() {
        if (!quitAt_) Quit();
    }

private:
    using Clock = std::chrono::steady_clock;

    void Tick();
    void Quit();

    ProgramParts& parts_;
    std::function<double()> now_;
    double end_;
    std::function<void()> beforeQuit_;
    QTimer timer_;
    double lastTime_ = -1.0;
    Clock::time_point lastChange_;
    std::optional<Clock::time_point> quitAt_;
    std::optional<int> modeAtEnd_;
    std::optional<HotSpotList> hotSpotsAtEnd_;
    Clock::time_point programStart_ = Clock::now();
    std::optional<double> toFirstWorkflow_;
    std::vector<std::string> notes_;
};

}  // namespace zp::simtool
