// What the pen's button did, from the recorded pointer: left-button strokes (a press, moves
// with the button held, a release), clicks (a press and a release with no move between),
// double-clicks, right clicks, and for each stroke the mean distance of its path from the path
// the lit pen really took.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/pen_path.h"
#include "sim/pointer_recorder.h"
#include "sim/scenario.h"

namespace zp::sim {

struct StrokeRecord {
    double pressTime = 0.0;
    double releaseTime = 0.0;
    std::size_t points = 0;   // press point, moves, release point
    double meanError = 0.0;   // screen pixels from the matching pen stroke's path
    bool matched = false;     // a lit stretch of the pen overlaps it
};

struct StrokeSummary {
    std::vector<StrokeRecord> strokes;  // left drags, in order
    int clicks = 0;
    int doubleClicks = 0;   // pairs of clicks on the same point within the double-click time
    int rightClicks = 0;
    int unreleased = 0;     // presses the run ended with, never released
    double maxMeanError = 0.0;
    std::vector<PointerButtonEvent> events;  // every button event, in order
    bool Any() const { return !strokes.empty() || clicks > 0 || rightClicks > 0 || unreleased > 0; }
};

StrokeSummary SummariseStrokes(const std::vector<PointerMove>& moves, const std::vector<PointerButtonEvent>& buttons,
                               const PenPath& pen, double doubleClickSeconds);

// Failures of the stroke expectations; a press never released fails any scenario.
void CheckStrokeExpectations(const Expectations& expect, const StrokeSummary& strokes,
                             std::vector<std::string>& failures);

nlohmann::json StrokesJson(const StrokeSummary& strokes);
// One report line, e.g. "Pen button: 5 strokes (error mean max 0.80 px), 2 clicks, 1 double-click, 1 right click".
std::string StrokesLine(const StrokeSummary& strokes);

}  // namespace zp::sim
