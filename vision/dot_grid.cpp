/*
 * Tracks the manual-alignment dots in a DotGrid. NextDot picks the grid slot to ask for, following
 * kDotOrder. SetCurrentDot stores the answer there, and RecountDots refreshes the valid and
 * skipped tallies by scanning the slots. A slot stays open while it is not valid, so empty and
 * skipped dots are both offered again.
 */
#include "vision/dot_grid.h"

#include <cmath>

namespace zp {

namespace {
constexpr int kAll = kMaxBoardPoints;
}

void ResetDots(DotGrid& dots) {
    dots.grid = CornerGrid{};
    dots.current = -1;
    dots.validCount = 0;
    dots.skippedCount = 0;
}

// The scan starts after current's place in kDotOrder; a current that is not in the order, such as
// -1, starts from the first entry. Example: current 17, with 20 valid and 28 empty, gives 28.
int NextDot(DotGrid& dots) {
    int position = -1;
    for (int i = 0; i < static_cast<int>(kDotOrder.size()); ++i) {
        if (kDotOrder[static_cast<size_t>(i)] == dots.current) {
            position = i;
            break;
        }
    }
    // Two rounds at most, so that a skipped dot comes round again after the others.
    const int n = static_cast<int>(kDotOrder.size());
    // Going up to 2n wraps past the end and reaches current itself last, so current is offered
    // again when it is the only open dot.
    for (int i = position + 1; i < 2 * n; ++i) {
        const int index = kDotOrder[static_cast<size_t>(i % n)];
        if (!IsValidPoint(dots.grid.points[static_cast<size_t>(index)])) {
            dots.current = index;
            return index;
        }
    }
    dots.current = -1;
    return -1;
}

bool IsFreeDotPosition(const DotGrid& dots, cv::Point2f point) {
    if (!IsValidPoint(point)) {
        return false;
    }
    for (int i = 0; i < kAll; ++i) {
        const cv::Point2f& p = dots.grid.points[static_cast<size_t>(i)];
        // Strict < 10 on both axes: a point 10 or more pixels away in x alone is already free.
        if (IsValidPoint(p) && std::abs(p.x - point.x) < 10.f && std::abs(p.y - point.y) < 10.f) {
            return false;
        }
    }
    return true;
}

int SetCurrentDot(DotGrid& dots, cv::Point2f point) {
    if (dots.current < 0 || dots.current >= kAll) {
        return 0;
    }
    cv::Point2f& slot = dots.grid.points[static_cast<size_t>(dots.current)];
    const bool wasValid = IsValidPoint(slot);
    // grid.count is adjusted by hand for this slot's change, while RecountDots rebuilds validCount
    // and skippedCount by scanning.
    if (IsValidPoint(point)) {
        slot = point;
        if (!wasValid) {
            ++dots.grid.count;
        }
    } else {
        slot = cv::Point2f(-1.f, -1.f);
        if (wasValid) {
            --dots.grid.count;
        }
    }
    RecountDots(dots);
    return 1;
}

void RecountDots(DotGrid& dots) {
    int valid = 0;
    int skipped = 0;
    for (int i = 0; i < kAll; ++i) {
        const cv::Point2f& p = dots.grid.points[static_cast<size_t>(i)];
        valid += IsValidPoint(p) ? 1 : 0;
        skipped += IsSkippedPoint(p) ? 1 : 0;
    }
    dots.validCount = valid;
    dots.skippedCount = skipped;
}

}  // namespace zp
