/*
 * Pairs each pointer move with the pen's true state from the path at that time, and keeps either
 * every move or only running sums. RecordMove looks up the path before taking the lock, since
 * path_ is only read. Under the lock, a move is stored or folded into the counts, and the previous
 * move is remembered to spot pointer jumps while the lit pen stood still. RecordButton notes how
 * many moves came before each button event, and Summarise reports from whichever store was used.
 */
#include "sim/pointer_recorder.h"

#include <algorithm>
#include <cmath>

namespace zp::sim {

PointerRecorder::PointerRecorder(PenPath path, cv::Size desktop)
    : path_(std::move(path)), desktop_(desktop) {}

void PointerRecorder::RecordMove(double seconds, cv::Point2d pointer) {
    PointerMove m;
    m.time = seconds;
    m.pointer = pointer;
    m.pen = path_.At(seconds);
    // Unlit moves keep error 0 and are left out of every error figure.
    if (m.pen.on) m.error = cv::norm(pointer - m.pen.position);
    std::lock_guard<std::mutex> lock(mutex_);
    if (keepMoves_) {
        moves_.push_back(m);
        return;
    }
    ++running_.moves;
    if (m.pen.on) {
        ++running_.measured;
        errorSum_ += m.error;
        running_.max = std::max(running_.max, m.error);
    }
    if (lastMove_ && lastMove_->pen.on && m.pen.on && lastMove_->pen.position == m.pen.position &&
        m.pointer != lastMove_->pointer) {
        ++running_.stillPenMoves;
    }
    lastMove_ = m;
}

void PointerRecorder::RecordAbsolute(double seconds, int32_t dx, int32_t dy) {
    // 0 to 65535 spans the desktop, so dx 32768 on a 1920-pixel desktop gives about 960.01.
    RecordMove(seconds, {dx * desktop_.width / 65535.0, dy * desktop_.height / 65535.0});
}

void PointerRecorder::RecordButton(double seconds, int32_t dx, int32_t dy, PointerButton button, bool down) {
    PointerButtonEvent e;
    e.time = seconds;
    e.pointer = {dx * desktop_.width / 65535.0, dy * desktop_.height / 65535.0};
    e.button = button;
    e.down = down;
    std::lock_guard<std::mutex> lock(mutex_);
    // In either mode this is the number of moves recorded so far.
    e.movesBefore = keepMoves_ ? moves_.size() : running_.moves;
    buttons_.push_back(e);
}

std::vector<PointerButtonEvent> PointerRecorder::Buttons() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return buttons_;
}

std::vector<PointerMove> PointerRecorder::Moves() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return moves_;
}

PointerSummary PointerRecorder::Summarise() const {
    std::vector<double> errors;
    PointerSummary s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!keepMoves_) {
            s = running_;
            // The running mode has no sorted errors, so p95 stays 0.
            if (s.measured > 0) s.mean = errorSum_ / static_cast<double>(s.measured);
            return s;
        }
        s.moves = moves_.size();
        for (const PointerMove& m : moves_) {
            if (m.pen.on) errors.push_back(m.error);
        }
        for (std::size_t i = 1; i < moves_.size(); ++i) {
            const PointerMove& before = moves_[i - 1];
            const PointerMove& m = moves_[i];
            const bool penStill = before.pen.on && m.pen.on && before.pen.position == m.pen.position;
            if (penStill && m.pointer != before.pointer) ++s.stillPenMoves;
        }
    }
    s.measured = errors.size();
    if (errors.empty()) return s;
    std::sort(errors.begin(), errors.end());
    double sum = 0.0;
    for (double e : errors) sum += e;
    s.mean = sum / errors.size();
    s.max = errors.back();
    // Nearest-rank percentile: the smallest error that at least 95 % of the moves reach.
    std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * errors.size()));
    // Ten errors give rank ceil(9.5) = 10, the largest; twenty give rank 19, the second largest.
    s.p95 = errors[std::max<std::size_t>(rank, 1) - 1];
    return s;
}

}  // namespace zp::sim
