/*
 * Finds the whole board into st.align.workGrid. The Reference search binarizes the
 * black-subtracted channel tile by tile and searches once. The Sweep search tries kSweepRatios in
 * order until one finds every corner, then refines those corners on the reference-normalized grey
 * picture and drops non-crossings.
 */
#include "workflows/board_corners.h"

#include <algorithm>

#include "vision/board_crossing.h"
#include "vision/chessboard_finder.h"
#include "vision/corner_grid.h"
#include "vision/image_ops.h"

namespace zp {

namespace {

int32_t FullBoardSearch(WorkflowContext& ctx, CornerGrid& grid) {
    grid = CornerGrid{};
    grid.count = kMaxBoardPoints;
    FindChessboard(ctx.frame, ctx.pattern.Columns(), ctx.pattern.Rows(), grid);
    grid.count = std::min(grid.count, kMaxBoardPoints);
    return grid.count;
}

}  // namespace

int32_t FindBoardCorners(WorkflowContext& ctx, WorkflowState& st, BoardSearch mode) {
    FrameRecord& f = ctx.frame;
    const int channel = st.autoAlign.alignChannel;
    CornerGrid& grid = st.align.workGrid;
    if (mode == BoardSearch::Reference) {
        SubtractFromChannel(f.colour, f.blackReference, f.threshold, f.alignmentRoi, channel);
        BinarizeByTiles(f.threshold, f.work, (ctx.pattern.Columns() + 1) / 2, ctx.pattern.Rows() + 1,
                        f.alignmentRoi);
        return FullBoardSearch(ctx, grid);
    }
    for (int32_t ratio : kSweepRatios) {
        st.autoAlign.sweepLevel = ratio;
        BinarizeByRatio(f, ratio, false, f.alignmentRoi, channel);
        if (FullBoardSearch(ctx, grid) == kMaxBoardPoints) {
            cv::Mat grey;
            NormaliseByReferences(f, f.alignmentRoi, channel, grey);
            RefineCorners(grey, grid);
            // A whole board with a corner dropped still returns its reduced grid, with sweepLevel
            // 0 marking that no ratio gave all corners.
            if (KeepBoardCrossings(grey, grid) < kMaxBoardPoints) {
                st.autoAlign.sweepLevel = 0;
            }
            return grid.count;
        }
    }
    // No ratio found every corner: workGrid holds the last try, at ratio 90.
    st.autoAlign.sweepLevel = 0;
    return grid.count;
}

int32_t KeepBoardCrossings(const cv::Mat& grey, CornerGrid& grid) {
    // Clamped so that a count outside 0 to kMaxBoardPoints cannot index past points; everything
    // from n on is zeroed before compaction.
    const int n = std::clamp(static_cast<int>(grid.count), 0, kMaxBoardPoints);
    for (int i = 0; i < n; ++i) {
        cv::Point2f& p = grid.points[static_cast<std::size_t>(i)];
        if (IsValidPoint(p) && !IsBoardCrossing(grey, p)) {
            p = cv::Point2f(0.f, 0.f);
        }
    }
    std::fill(grid.points.begin() + n, grid.points.end(), cv::Point2f(0.f, 0.f));
    CompactGrid(grid);
    return grid.count;
}

}  // namespace zp
