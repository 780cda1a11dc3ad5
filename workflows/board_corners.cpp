#include "workflows/board_corners.h"

#include <algorithm>

#include "vision/chessboard_finder.h"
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
            return grid.count;
        }
    }
    st.autoAlign.sweepLevel = 0;
    return grid.count;
}

}  // namespace zp
