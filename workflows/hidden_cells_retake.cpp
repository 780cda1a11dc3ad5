// Step 7's second chance for corners hidden by something in front of the screen (a person
// walking past, someone presenting): when every corner has been shown once and some were lost
// where the camera sees the screen, the whole board goes up again and the lost cells are looked
// at for a while, the user asked to step aside. The references are taken again every few frames:
// those taken while someone stood there hold no picture of the cells behind them.
#include <algorithm>

#include "vision/chessboard_finder.h"
#include "vision/extract_channel.h"
#include "vision/image_ops.h"
#include "workflows/auto_alignment.h"
#include "workflows/board_corners.h"
#include "workflows/settle.h"

namespace zp {

namespace {

// Board frames searched before the references are taken again.
constexpr int32_t kBoardLooksPerReferences = 3;

void ShowAndSettle(WorkflowContext& ctx, int32_t kind) {
    ctx.pattern.patternKind = kind;
    ctx.pattern.cornerIndex = kNoCorner;
    RepaintPattern(ctx);
    SettleFrames(ctx.host, ctx.param);
}

int32_t EndRetake(WorkflowContext& ctx, WorkflowState& st) {
    st.autoAlign.retake = HiddenCellsRetake{};
    ctx.feed.StoreHiddenCellsWait(false);
    ctx.feed.StoreCorners(st.align.collectedGrid);
    return AlignFromCollectedCorners(ctx, st);
}

// Every binarization ratio of the board search, each picture's crossings offered to the lost
// corners. A picture of the whole board replaces the corners shown one at a time as well: all
// from one picture, as when nobody stood in front. Answers how many are still lost.
int32_t LookAtBoard(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    const int channel = st.autoAlign.alignChannel;
    const HiddenCorners& hidden = st.autoAlign.retake.hidden;
    cv::Mat grey;
    NormaliseByReferences(f, f.alignmentRoi, channel, grey);
    int32_t lost = static_cast<int32_t>(hidden.corners.size());
    for (int32_t ratio : kSweepRatios) {
        BinarizeByRatio(f, ratio, false, f.alignmentRoi, channel);
        CornerGrid found{};
        FindChessboard(f, ctx.pattern.Columns(), ctx.pattern.Rows(), found);
        RefineCorners(grey, found);
        KeepBoardCrossings(grey, found);
        if (TakeWholeBoard(found, hidden, BoardOf(ctx.pattern), st.align.collectedGrid)) {
            lost = 0;
            break;
        }
        lost = FillHiddenCorners(found, hidden, st.align.collectedGrid);
        if (lost == 0) break;
    }
    ctx.feed.StoreCorners(st.align.collectedGrid);
    ctx.host.FeedUpdated();
    return lost;
}

}  // namespace

bool StartHiddenCellsRetake(WorkflowContext& ctx, WorkflowState& st) {
    HiddenCellsRetake& retake = st.autoAlign.retake;
    retake = HiddenCellsRetake{};
    retake.hidden = PredictHiddenCorners(st.align.collectedGrid, BoardOf(ctx.pattern), ctx.frame.alignmentRoi);
    if (retake.hidden.corners.empty()) return false;
    retake.active = true;
    retake.startMs = ctx.host.NowMs();
    ctx.feed.StoreHiddenCellsWait(true);
    ShowAndSettle(ctx, kPatternWhite);
    return true;
}

int32_t HiddenCellsRetakeStep(WorkflowContext& ctx, WorkflowState& st) {
    HiddenCellsRetake& retake = st.autoAlign.retake;
    if (ctx.host.NowMs() - retake.startMs >= kHiddenCellsWaitMs) return EndRetake(ctx, st);
    FrameRecord& f = ctx.frame;
    const int channel = st.autoAlign.alignChannel;
    switch (ctx.pattern.patternKind) {
        case kPatternWhite:
            retake.freshReferences = retake.clearSeen;
            FillImage(f.whiteReference, 0);
            ExtractChannel(f.colour, f.whiteReference, channel, f.alignmentRoi);
            ShowAndSettle(ctx, kPatternBlack);
            return kAutoGoOn;
        case kPatternBlack:
            FillImage(f.blackReference, 0);
            ExtractChannel(f.colour, f.blackReference, channel, f.alignmentRoi);
            retake.boardLooks = 0;
            ShowAndSettle(ctx, kPatternChessboard);
            return kAutoGoOn;
        case kPatternChessboard: {
            const CornerGrid seenBefore = st.align.collectedGrid;
            if (LookAtBoard(ctx, st) == 0) {
                if (retake.freshReferences) return EndRetake(ctx, st);
                // Once more on references taken now that the cells are clear.
                st.align.collectedGrid = seenBefore;
                retake.clearSeen = true;
                ShowAndSettle(ctx, kPatternWhite);
                return kAutoGoOn;
            }
            if (retake.freshReferences) {
                // Someone stepped in again.
                retake.clearSeen = false;
                retake.freshReferences = false;
            }
            if (++retake.boardLooks >= kBoardLooksPerReferences) ShowAndSettle(ctx, kPatternWhite);
            return kAutoGoOn;
        }
        default:
            ShowAndSettle(ctx, kPatternWhite);
            return kAutoGoOn;
    }
}

}  // namespace zp
