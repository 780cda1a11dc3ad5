/*
 * Places the scenario's pen segments on one timeline and answers where the pen is at any time. The
 * constructor starts each segment at its own start, or where the previous segment ended, and takes
 * its length from its kind. At evaluates the first segment covering the time; failing that, it
 * holds the final position of the latest-ending finished segment, unlit.
 */
#include "sim/pen_path.h"

#include <algorithm>
#include <cmath>

namespace zp::sim {

namespace {

double SegmentLength(const PenSegment& s) {
    switch (s.kind) {
        case PenSegmentKind::Points: return s.points.empty() ? 0.0 : s.points.back().t;
        // Each grid cell takes one slot of dwell + gap, so 3 by 2 cells at dwell 1 and gap 0.5
        // last 9 s.
        case PenSegmentKind::Grid: return s.columns * s.rows * (s.dwell + s.gap);
        case PenSegmentKind::Circle: return s.period * s.turns;
        case PenSegmentKind::Line:
        case PenSegmentKind::Still: return s.duration;
    }
    return 0.0;
}

double Spread(int index, int count, double from, double to) {
    // A single item sits in the middle; more are spaced evenly with both ends included, so index 1
    // of 3 from 100 to 900 gives 500.
    if (count <= 1) return (from + to) / 2.0;
    return from + (to - from) * index / (count - 1);
}

}  // namespace

PenPath::PenPath(const std::vector<PenSegment>& segments, cv::Size desktop) : desktop_(desktop) {
    double previousEnd = 0.0;
    for (const PenSegment& s : segments) {
        Timed t;
        t.segment = s;
        t.start = s.start.value_or(previousEnd);
        t.length = SegmentLength(s);
        previousEnd = t.start + t.length;
        end_ = std::max(end_, previousEnd);
        segments_.push_back(t);
    }
}

PenState PenPath::Within(const Timed& t, double local) const {
    const PenSegment& s = t.segment;
    PenState state;
    state.on = true;
    switch (s.kind) {
        case PenSegmentKind::Points: {
            const auto& p = s.points;
            if (local < p.front().t) return {false, p.front().position};
            std::size_t i = 0;
            while (i + 1 < p.size() && p[i + 1].t <= local) ++i;
            state.on = p[i].on;
            // Interpolates only when the next time is later, so equal times jump instead of
            // dividing by zero; the tip state comes from the earlier point.
            if (i + 1 < p.size() && p[i + 1].t > p[i].t) {
                double f = (local - p[i].t) / (p[i + 1].t - p[i].t);
                state.position = p[i].position + (p[i + 1].position - p[i].position) * f;
            } else {
                state.position = p[i].position;
            }
            return state;
        }
        case PenSegmentKind::Grid: {
            const double slot = s.dwell + s.gap;
            // The clamp keeps local = length, the final-state lookup from At, on the last cell
            // instead of one past it.
            int k = std::min(static_cast<int>(local / slot), s.columns * s.rows - 1);
            int c = k % s.columns;
            int r = k / s.columns;
            state.position = {Spread(c, s.columns, s.margin, desktop_.width - s.margin),
                              Spread(r, s.rows, s.margin, desktop_.height - s.margin)};
            // With dwell 1 and gap 0.5, local 2.2 is in slot 1 (column 1, row 0 of a 3-column
            // grid), 0.7 s in, so the tip is lit.
            state.on = (local - k * slot) < s.dwell;
            return state;
        }
        case PenSegmentKind::Circle: {
            double angle = 2.0 * CV_PI * local / s.period;
            state.position = s.centre + cv::Point2d(std::cos(angle), std::sin(angle)) * s.radius;
            return state;
        }
        case PenSegmentKind::Line:
            state.position = s.from + (s.to - s.from) * (local / s.duration);
            return state;
        case PenSegmentKind::Still:
            state.position = s.from;
            return state;
    }
    return state;
}

PenState PenPath::At(double seconds) const {
    PenState last;
    double lastEnd = -1.0;
    for (const Timed& t : segments_) {
        if (seconds >= t.start && seconds < t.start + t.length) {
            return Within(t, seconds - t.start);
        }
        // When end times tie, the later segment in the list wins.
        if (t.start + t.length <= seconds && t.start + t.length >= lastEnd) {
            lastEnd = t.start + t.length;
            last = Within(t, t.length);
            last.on = false;
        }
    }
    return last;
}

}  // namespace zp::sim
