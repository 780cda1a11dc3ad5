// Reads the scenario's "pen": its look, its path and its button presses.
#include "sim/scenario_sections.h"

namespace zp::sim::reading {

namespace {

PenSegment ReadSegment(const json& v, const std::string& path) {
    Object o(v, path);
    PenSegment s;
    std::string kind = o.Text("kind", "", true);
    // Without a start, PenPath chains this segment to the previous segment's end.
    if (o.Has("start")) s.start = o.NumberIn("start", 0, 0, 1e6);
    if (kind == "points") {
        s.kind = PenSegmentKind::Points;
        const json& pts = o.Need("points");
        if (!pts.is_array() || pts.size() < 1) Fail(path + ".points", "expected a non-empty array");
        double last = -1.0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            std::string pp = Index(path + ".points", i);
            PenPoint p;
            if (pts[i].is_array()) {
                // The array form [t, x, y] keeps PenPoint's default tip state; in the object form,
                // "on" defaults to lit.
                auto n = Object::NumbersOf(pts[i], pp, 3);
                p.t = n[0];
                p.position = {n[1], n[2]};
            } else {
                Object po(pts[i], pp);
                p.t = po.NumberIn("t", 0, 0, 1e6, true);
                p.position = po.Point("at", {}, true);
                p.on = po.Bool("on", true);
                po.Finish();
            }
            // NumbersOf checks no range, so the array form's time is checked here; equal times
            // pass and only an earlier time fails.
            if (p.t < 0) Fail(pp, "time must not be negative");
            if (p.t < last) Fail(pp, "points must be in time order");
            last = p.t;
            s.points.push_back(p);
        }
    } else if (kind == "grid") {
        s.kind = PenSegmentKind::Grid;
        s.columns = o.Integer("columns", s.columns, 1, 100);
        s.rows = o.Integer("rows", s.rows, 1, 100);
        s.margin = o.NumberIn("margin", s.margin, 0, 10000);
        // A dwell above 0 keeps the grid slot non-zero, and PenPath divides by that slot.
        s.dwell = o.NumberIn("dwell", s.dwell, 0.001, 1e4);
        s.gap = o.NumberIn("gap", s.gap, 0, 1e4);
    } else if (kind == "circle") {
        s.kind = PenSegmentKind::Circle;
        s.centre = o.Point("centre", {}, true);
        s.radius = o.NumberIn("radius", s.radius, 0, 1e5, true);
        // A period above 0 keeps the circle's angle division defined, and turns above 0 give a
        // positive length.
        s.period = o.NumberIn("period", s.period, 0.01, 1e4);
        s.turns = o.NumberIn("turns", s.turns, 0.001, 1e4);
    } else if (kind == "line") {
        s.kind = PenSegmentKind::Line;
        s.from = o.Point("from", {}, true);
        s.to = o.Point("to", {}, true);
        // A duration above 0 keeps the line's local / duration defined.
        s.duration = o.NumberIn("duration", s.duration, 0.001, 1e5);
    } else if (kind == "still") {
        s.kind = PenSegmentKind::Still;
        s.from = o.Point("at", {}, true);
        s.duration = o.NumberIn("duration", s.duration, 0.001, 1e5);
    } else {
        // Any other kind text fails at the path's ".kind".
        Fail(path + ".kind", "expected \"points\", \"grid\", \"circle\", \"line\" or \"still\"");
    }
    o.Finish();
    return s;
}

}  // namespace

void ReadPen(Object& root, Scenario& s) {
    const json* v = root.Find("pen");
    // A scenario without "pen" keeps every pen default and appends no path or buttons.
    if (v == nullptr) return;
    Object o(*v, "pen");
    // An absent colour reads as empty and keeps the default; present values are blue, green and
    // red, each from 0 to 255.
    auto colour = o.Numbers("colour", 3);
    if (!colour.empty()) {
        for (double c : colour) {
            if (c < 0 || c > 255) Fail("pen.colour", "expected [blue, green, red], each 0 to 255");
        }
        s.pen.colour = {colour[0], colour[1], colour[2]};
    }
    s.pen.radius = o.NumberIn("radius", s.pen.radius, 0.5, 50);
    s.pen.brightness = o.NumberIn("brightness", s.pen.brightness, 0, 2000);
    s.pen.tipButton = o.Bool("tip_button", s.pen.tipButton);
    static const json empty = json::array();
    // Segments are appended in file order, which PenPath uses to chain their starts.
    const json& path = ArrayAt(o, "path", empty);
    for (std::size_t i = 0; i < path.size(); ++i) {
        s.penPath.push_back(ReadSegment(path[i], Index("pen.path", i)));
    }
    const json& buttons = ArrayAt(o, "buttons", empty);
    double last = -1.0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::string bp = Index("pen.buttons", i);
        Object bo(buttons[i], bp);
        ButtonEvent b;
        b.time = bo.NumberIn("t", 0, 0, 1e6, true);
        // The button defaults to ButtonEvent's own value, which must still be "left" or "right".
        b.button = bo.Text("button", b.button);
        if (b.button != "left" && b.button != "right") {
            Fail(bp + ".button", "expected \"left\" or \"right\"");
        }
        b.down = bo.Bool("down", true);
        bo.Finish();
        // Button times must not go backwards; equal times pass.
        if (b.time < last) Fail(bp + ".t", "button events must be in time order");
        last = b.time;
        s.buttons.push_back(b);
    }
    o.Finish();
}

}  // namespace zp::sim::reading
