/*
 * Rebuilds what the pen's button did from the recorded pointer and scores each drag against the
 * pen's lit path. SummariseStrokes walks the button events once. It pairs presses with releases,
 * counts clicks, double-clicks and right clicks, and builds each drag's pointer path from the
 * moves between its press and release. LitStretches samples the pen into lit strokes, and
 * Overlapping and DistanceToPath choose the stroke a drag overlaps most and measure the drag
 * against it. CheckStrokeExpectations, StrokesJson and StrokesLine only read the finished summary.
 */
#include "sim/stroke_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace zp::sim {

namespace {

// The pen path is sampled 240 times a second, so a lit stretch's start and end are found to within
// one step of 1/240 s.
constexpr double kPenSampleSeconds = 1.0 / 240.0;
// A release comes some frames after the light went out: a pen stroke is matched that long after.
constexpr double kReleaseLag = 0.3;
constexpr double kSamePoint = 0.5;  // screen pixels: two presses on one spot

struct PenStroke {
    double start = 0.0;
    double end = 0.0;
    std::vector<cv::Point2d> path;
};

// Steps t from zero to one step past End(), so the rounding of the summed steps cannot skip the
// end. Consecutive lit samples form one stroke, and a repeated position is stored once, so a pen
// held still adds a single point.
std::vector<PenStroke> LitStretches(const PenPath& pen) {
    std::vector<PenStroke> out;
    std::optional<PenStroke> current;
    const double end = pen.End();
    for (double t = 0.0; t <= end + kPenSampleSeconds; t += kPenSampleSeconds) {
        const PenState s = pen.At(t);
        if (s.on) {
            if (!current) current = PenStroke{t, t, {}};
            current->end = t;
            if (current->path.empty() || current->path.back() != s.position) current->path.push_back(s.position);
        } else if (current) {
            out.push_back(std::move(*current));
            current.reset();
        }
    }
    // A stroke still lit at the last sample is kept.
    if (current) out.push_back(std::move(*current));
    return out;
}

// The closest point on each segment is p's projection, clamped to the segment's ends; a
// zero-length segment falls back to its start. For p = (5,3) and segment (0,0)–(10,0), f = 50 /
// 100 = 0.5 and the distance is 3; p = (12,0) clamps to f = 1, distance 2.
double DistanceToPath(cv::Point2d p, const std::vector<cv::Point2d>& path) {
    if (path.size() == 1) return cv::norm(p - path.front());
    double best = INFINITY;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const cv::Point2d a = path[i - 1];
        const cv::Point2d ab = path[i] - a;
        const double length2 = ab.dot(ab);
        const double f = length2 > 0.0 ? std::clamp((p - a).dot(ab) / length2, 0.0, 1.0) : 0.0;
        best = std::min(best, cv::norm(p - (a + ab * f)));
    }
    return best;
}

// Takes the lit stroke whose time, stretched by kReleaseLag at its end, overlaps the drag longest,
// or none if no overlap is positive; ties keep the earlier stroke. A pen lit from 1.0 to 2.0 s and
// a drag from 1.1 to 2.2 s overlap by min(2.2, 2.3) − max(1.1, 1.0) = 1.1 s.
const PenStroke* Overlapping(const std::vector<PenStroke>& pen, double from, double to) {
    const PenStroke* best = nullptr;
    double bestOverlap = 0.0;
    for (const PenStroke& s : pen) {
        const double overlap = std::min(to, s.end + kReleaseLag) - std::max(from, s.start);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &s;
        }
    }
    return best;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

StrokeSummary SummariseStrokes(const std::vector<PointerMove>& moves, const std::vector<PointerButtonEvent>& buttons,
                               const PenPath& pen, double doubleClickSeconds) {
    StrokeSummary summary;
    // Every button event is kept for the JSON report, including those the loop ignores.
    summary.events = buttons;
    const std::vector<PenStroke> penStrokes = LitStretches(pen);
    std::optional<PointerButtonEvent> leftDown;
    std::optional<PointerButtonEvent> lastClick;  // the first click of a possible double-click
    bool rightDown = false;
    for (const PointerButtonEvent& e : buttons) {
        // A right press and release make one right click whatever moved between them. A release
        // with no press is dropped, and right-button events leave a pending first left click
        // untouched.
        if (e.button == PointerButton::Right) {
            if (e.down) rightDown = true;
            else if (rightDown) ++summary.rightClicks, rightDown = false;
            continue;
        }
        if (e.down) {
            if (leftDown) ++summary.unreleased;  // pressed twice: the first was lost
            leftDown = e;
            continue;
        }
        // A left release with no open press is ignored.
        if (!leftDown) continue;
        const PointerButtonEvent press = *leftDown;
        leftDown.reset();
        // Equal move counts before the press and the release mean nothing moved in between, so
        // this is a click.
        if (e.movesBefore == press.movesBefore) {
            ++summary.clicks;
            // The press must come within the double-click time of the earlier click's press and
            // within kSamePoint of its spot. A matched pair clears lastClick, so three quick
            // clicks make one double-click and leave the third waiting for a partner.
            const bool pair = lastClick && press.time - lastClick->time <= doubleClickSeconds &&
                              cv::norm(press.pointer - lastClick->pointer) <= kSamePoint;
            if (pair) {
                ++summary.doubleClicks;
                lastClick.reset();
            } else {
                lastClick = press;
            }
            continue;
        }
        // A drag breaks any pending double-click.
        lastClick.reset();
        std::vector<cv::Point2d> path{press.pointer};
        // The index is bounded by the moves actually recorded; a drag with two moves gives a path
        // of four points.
        for (std::size_t i = press.movesBefore; i < e.movesBefore && i < moves.size(); ++i) {
            path.push_back(moves[i].pointer);
        }
        path.push_back(e.pointer);
        StrokeRecord stroke;
        stroke.pressTime = press.time;
        stroke.releaseTime = e.time;
        stroke.points = path.size();
        // Unmatched drags are still listed, but they keep meanError at 0 and never raise
        // maxMeanError.
        if (const PenStroke* lit = Overlapping(penStrokes, press.time, e.time)) {
            stroke.matched = true;
            double sum = 0.0;
            for (const cv::Point2d& p : path) sum += DistanceToPath(p, lit->path);
            // Averages over every path point, press and release included, the point's distance to
            // the lit stroke's polyline.
            stroke.meanError = sum / static_cast<double>(path.size());
            summary.maxMeanError = std::max(summary.maxMeanError, stroke.meanError);
        }
        summary.strokes.push_back(stroke);
    }
    // Presses still held at the end count as unreleased, one for each button.
    if (leftDown) ++summary.unreleased;
    if (rightDown) ++summary.unreleased;
    return summary;
}

void CheckStrokeExpectations(const Expectations& expect, const StrokeSummary& s, std::vector<std::string>& failures) {
    // Each count is checked only when the scenario gives a value for it.
    auto count = [&](const char* name, const std::optional<int>& want, int got) {
        if (want && got != *want) {
            failures.push_back(std::string(name) + ": " + std::to_string(got) + ", not " + std::to_string(*want));
        }
    };
    count("strokes", expect.strokes, static_cast<int>(s.strokes.size()));
    count("double_clicks", expect.doubleClicks, s.doubleClicks);
    count("right_clicks", expect.rightClicks, s.rightClicks);
    if (expect.maxStrokeError) {
        for (std::size_t i = 0; i < s.strokes.size(); ++i) {
            const StrokeRecord& r = s.strokes[i];
            const std::string name = "stroke_error_max: stroke " + std::to_string(i + 1);
            if (!r.matched) {
                failures.push_back(name + " was made while the pen was not lit");
            } else if (r.meanError > *expect.maxStrokeError) {
                failures.push_back(name + " is " + Fixed(r.meanError) + " px from the pen's path, above " +
                                   Fixed(*expect.maxStrokeError));
            }
        }
    }
    if (s.unreleased > 0) {
        failures.push_back("buttons: " + std::to_string(s.unreleased) + " press(es) never released");
    }
}

nlohmann::json StrokesJson(const StrokeSummary& s) {
    nlohmann::json list = nlohmann::json::array();
    for (const StrokeRecord& r : s.strokes) {
        list.push_back({{"press", r.pressTime}, {"release", r.releaseTime}, {"points", r.points},
                        {"mean_error", r.matched ? nlohmann::json(r.meanError) : nlohmann::json(nullptr)}});
    }
    nlohmann::json events = nlohmann::json::array();
    for (const PointerButtonEvent& e : s.events) {
        // Any button other than Left is written as "right".
        events.push_back({{"t", e.time}, {"button", e.button == PointerButton::Left ? "left" : "right"},
                          {"down", e.down}, {"at", {e.pointer.x, e.pointer.y}}});
    }
    return {{"count", s.strokes.size()}, {"clicks", s.clicks}, {"double_clicks", s.doubleClicks},
            {"right_clicks", s.rightClicks}, {"unreleased", s.unreleased},
            {"error_max", s.maxMeanError}, {"list", list}, {"buttons", events}};
}

std::string StrokesLine(const StrokeSummary& s) {
    return "Pen button: " + std::to_string(s.strokes.size()) + " strokes (largest mean distance from the pen's path " +
           Fixed(s.maxMeanError) + " px), " + std::to_string(s.clicks) + " clicks, " +
           std::to_string(s.doubleClicks) + " double-clicks, " + std::to_string(s.rightClicks) + " right clicks, " +
           std::to_string(s.unreleased) + " never released\n";
}

}  // namespace zp::sim
