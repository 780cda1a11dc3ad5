// Step 6 of auto alignment: which way round the camera sees the board. A 7 x 5 board looks
// the same turned by 180 degrees or mirrored, so one quadrant is lit and the found board's
// quadrant under it tells the orientation.
#include <algorithm>
#include <array>

#include "vision/chessboard_finder.h"
#include "vision/image_ops.h"
#include "workflows/auto_alignment.h"
#include "workflows/board_corners.h"
#include "workflows/settle.h"

namespace zp {

namespace {

constexpr int32_t kQuadrantRetries = 5;
constexpr int32_t kMinVoteCorners = 2;

void MirrorForQuadrant(WorkflowState& st, const BoardSize& board, int32_t lit, int32_t seen) {
    st.align.workGrid = st.autoAlign.boardGrid;
    MirrorGrid(st.align.workGrid, board, lit % 2 != seen % 2, lit / 2 != seen / 2);
}

int32_t ComputeOrFallBack(WorkflowContext& ctx, WorkflowState& st) {
    if (RunComputeAlignment(ctx, st) == kAutoFinished) return kAutoFinished;
    EnterCornerByCorner(ctx, st);
    return kAutoGoOn;
}

std::array<cv::Rect, 4> QuadrantRects(const cv::Rect& roi) {
    const int32_t halfW = roi.width / 2;
    const int32_t halfH = roi.height / 2;
    std::array<cv::Rect, 4> rects{cv::Rect{roi.x, roi.y, halfW, halfH},
                                  cv::Rect{roi.x + halfW, roi.y, roi.width - halfW, halfH},
                                  cv::Rect{roi.x, roi.y + halfH, halfW, roi.height - halfH},
                                  cv::Rect{roi.x + halfW, roi.y + halfH, roi.width - halfW, roi.height - halfH}};
    for (cv::Rect& r : rects) {
        const int32_t dx = r.width / 8;
        const int32_t dy = r.height / 8;
        r = {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
    }
    return rects;
}

// Whole quadrants lit: the brightest quadrant of the picture is the lit one.
int32_t WholeQuadrantVariant(WorkflowContext& ctx, WorkflowState& st, int32_t lit) {
    FrameRecord& f = ctx.frame;
    const std::array<cv::Rect, 4> rects = QuadrantRects(f.alignmentRoi);
    FillImage(f.work, 255);
    BinarizeByRatio(f, st.autoAlign.sweepLevel, false, f.alignmentRoi, st.autoAlign.alignChannel);
    int32_t seen = 0;
    float best = MeanInRect(f.work, rects[0]);
    for (int32_t b = 1; b < 4; ++b) {
        const float mean = MeanInRect(f.work, rects[static_cast<std::size_t>(b)]);
        if (mean > best) {
            best = mean;
            seen = b;
        }
    }
    if (seen != lit) MirrorForQuadrant(st, BoardOf(ctx.pattern), lit, seen);
    return ComputeOrFallBack(ctx, st);
}

// The chessboard cells of one quadrant lit: its corners vote for the board quadrant they
// are found in.
int32_t LitCellsVariant(WorkflowContext& ctx, WorkflowState& st, int32_t lit) {
    FrameRecord& f = ctx.frame;
    const BoardSize board = BoardOf(ctx.pattern);
    const int32_t columns = std::max(3, board.columns / 2);
    const int32_t rows = std::max(3, board.rows / 2);
    const int32_t wholeSubBoard = columns * rows;
    CornerGrid& grid = st.align.workGrid;

    int32_t count = 0;
    for (int32_t ratio : kSweepRatios) {
        BinarizeByRatio(f, ratio, true, f.alignmentRoi, st.autoAlign.alignChannel);
        grid = CornerGrid{};
        grid.count = wholeSubBoard;
        count = FindChessboard(f, columns, rows, grid);
        if (count >= kMinVoteCorners) break;
    }
    // A whole sub-board means the previous pattern is still on the screen.
    if (st.retryCounter++ <= kQuadrantRetries && (count < kMinVoteCorners || count >= wholeSubBoard)) {
        return kAutoGoOn;
    }
    st.retryCounter = 0;

    if (count >= kMinVoteCorners) {
        RefineCorners(f.work, grid);
        std::array<int32_t, 4> votes{};
        for (int32_t i = 0; i < count; ++i) {
            const int32_t index = FindNearPoint(st.autoAlign.boardGrid, grid.points[static_cast<std::size_t>(i)], 3.0f);
            if (index < 0) continue;
            const int32_t quadrant = QuadrantOfIndex(board, index);
            if (quadrant >= 0 && quadrant <= 3) ++votes[static_cast<std::size_t>(quadrant)];
        }
        int32_t seen = 0;
        for (int32_t b = 1; b < 4; ++b) {
            if (votes[static_cast<std::size_t>(b)] > votes[static_cast<std::size_t>(seen)]) seen = b;
        }
        const int32_t need = std::max(count - 2, 2);
        const int32_t got = votes[static_cast<std::size_t>(seen)];
        if (got >= 1 && got >= need) {
            MirrorForQuadrant(st, board, lit, seen);
            return ComputeOrFallBack(ctx, st);
        }
    }

    ctx.pattern.NextPattern();
    if (++st.autoAlign.quadrantCounter == 4) {
        // Every way into step 7 goes through the one entry, which clears what step 6 left.
        EnterCornerByCorner(ctx, st);
        return kAutoGoOn;
    }
    RepaintPattern(ctx);
    SettleFrames(ctx.host, ctx.param);
    return kAutoGoOn;
}

}  // namespace

int32_t QuadrantStep(WorkflowContext& ctx, WorkflowState& st) {
    const int32_t lit = ctx.pattern.patternKind - kPatternQuadrantFirst;
    if (lit < 0 || lit > 3) return kAutoGoOn;
    return ctx.param.findFlip != 0 ? WholeQuadrantVariant(ctx, st, lit) : LitCellsVariant(ctx, st, lit);
}

}  // namespace zp
