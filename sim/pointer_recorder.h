// Records the program's absolute pointer moves next to where the pen truly was, and summarises
// the error in screen pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

#include "sim/pen_path.h"
#include "workflows/pointer_output.h"

namespace zp::sim {

struct PointerMove {
    double time = 0.0;
    cv::Point2d pointer;  // where the program put the pointer (screen pixels)
    PenState pen;         // where the pen was
    double error = 0.0;   // distance, when the pen was lit
};

// A button pressed or released, between the moves recorded before and after it.
struct PointerButtonEvent {
    double time = 0.0;
    cv::Point2d pointer;      // screen pixels
    PointerButton button = PointerButton::Left;
    bool down = true;
    std::size_t movesBefore = 0;  // how many moves were recorded before it
};

struct PointerSummary {
    std::size_t moves = 0;        // all moves recorded
    std::size_t measured = 0;     // moves made while the pen was lit
    // Moves that put the pointer somewhere new although the lit pen had not moved since the
    // move before (a trembling spot the dead band let through).
    std::size_t stillPenMoves = 0;
    double mean = 0.0;
    double p95 = 0.0;
    double max = 0.0;
};

class PointerRecorder {
public:
    PointerRecorder(PenPath path, cv::Size desktop);

    // Off: no move is kept, only running sums (a long run then holds its memory steady); the
    // summary has no 95th percentile (0) and Moves() is empty. Set before the first move.
    void KeepMoves(bool keep) { keepMoves_ = keep; }

    // A move in screen pixels at a time in seconds of the run. Safe from any thread.
    void RecordMove(double seconds, cv::Point2d pointer);
    // A move in absolute pointer units (0 ... 65535 across the desktop).
    void RecordAbsolute(double seconds, int32_t dx, int32_t dy);
    // A button event at an absolute pointer position.
    void RecordButton(double seconds, int32_t dx, int32_t dy, PointerButton button, bool down);

    std::vector<PointerMove> Moves() const;
    std::vector<PointerButtonEvent> Buttons() const;
    const PenPath& Path() const { return path_; }
    PointerSummary Summarise() const;

private:
    PenPath path_;
    cv::Size desktop_;
    mutable std::mutex mutex_;
    std::vector<PointerMove> moves_;
    std::vector<PointerButtonEvent> buttons_;
    bool keepMoves_ = true;
    // The running sums while moves are not kept.
    PointerSummary running_;
    double errorSum_ = 0.0;
    std::optional<PointerMove> lastMove_;
};

}  // namespace zp::sim
