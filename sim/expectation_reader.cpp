// Reads the scenario's "expect": what a run must show to pass.
#include "sim/scenario_sections.h"

namespace zp::sim::reading {

namespace {

// An absent key gives an empty list. Anything but an array of integers fails, and that includes a
// non-integer number inside the array.
std::vector<int> MessageIds(Object& o, const std::string& key) {
    std::vector<int> out;
    const json* v = o.Find(key);
    if (v == nullptr) return out;
    if (!v->is_array()) Fail(o.PathOf(key), "expected an array of message ids");
    for (const json& e : *v) {
        if (!e.is_number_integer()) Fail(o.PathOf(key), "expected an array of message ids");
        out.push_back(e.get<int>());
    }
    return out;
}

}  // namespace

// Each limit is set only when its key is present, so absent keys leave the Expectations' own
// values untouched. The 0 passed as a fallback therefore never takes effect.
void ReadExpectations(Object& root, Expectations& e) {
    const json* v = root.Find("expect");
    if (v == nullptr) return;
    Object o(*v, "expect");
    if (o.Has("grade_min")) e.minGrade = o.Integer("grade_min", 0, 0, 4);
    if (o.Has("mean_error_max")) e.maxMeanError = o.NumberIn("mean_error_max", 0, 0, 1e5);
    if (o.Has("p95_error_max")) e.maxP95Error = o.NumberIn("p95_error_max", 0, 0, 1e5);
    if (o.Has("max_error_max")) e.maxError = o.NumberIn("max_error_max", 0, 0, 1e5);
    if (o.Has("final_mode")) e.finalMode = o.Integer("final_mode", 0, 0, 8);
    if (o.Has("exit_code")) e.exitCode = o.Integer("exit_code", 0, 0, 255);
    if (o.Has("dropped_percent_max")) {
        e.maxDroppedPercent = o.NumberIn("dropped_percent_max", 0, 0, 100);
    }
    if (o.Has("still_pen_moves_max")) {
        e.maxStillPenMoves = o.Integer("still_pen_moves_max", 0, 0, 1000000);
    }
    // Unlike the limits, these two lists are assigned even when their keys are absent, which
    // empties any list the Expectations already held.
    e.messagesShown = MessageIds(o, "messages_shown");
    e.messagesNotShown = MessageIds(o, "messages_not_shown");
    // Counts of strokes and clicks accept 0 to 100000. The error limits accept 0 to 1e5.
    if (o.Has("strokes")) e.strokes = o.Integer("strokes", 0, 0, 100000);
    if (o.Has("double_clicks")) e.doubleClicks = o.Integer("double_clicks", 0, 0, 100000);
    if (o.Has("right_clicks")) e.rightClicks = o.Integer("right_clicks", 0, 0, 100000);
    if (o.Has("stroke_error_max")) e.maxStrokeError = o.NumberIn("stroke_error_max", 0, 0, 1e5);
    if (o.Has("mean_error_diff_max")) e.maxMeanErrorDiff = o.NumberIn("mean_error_diff_max", 0, 0, 1e5);
    o.Finish();
}

}  // namespace zp::sim::reading
