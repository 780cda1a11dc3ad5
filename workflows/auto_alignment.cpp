/*
 * Runs auto alignment one camera frame at a time, with the host's Modes().autoStep choosing what
 * each frame does. Step 1 is a preview. Step 2 takes white and black references, possibly
 * narrowing f.alignmentRoi to the screen. Step 3 is a sensor sweep counting board corners. Step 5
 * takes fresh references and a whole-board search, which leads to the quadrant step 6 or, after
 * repeated failures, to step 7, one lit corner at a time. A step that shows a new pattern and goes
 * on repaints and settles, and AutoAlignStep runs steps 2 to 7 only on frames past the settle
 * gate, except step 5, which gates its own captures. The steps share st.retryCounter, st.align's
 * grids and the frame record's images; the model comes from ComputeAlignment, whose message is
 * handed to the host.
 */
#include "workflows/auto_alignment.h"

#include <algorithm>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "vision/chessboard_finder.h"
#include "vision/extract_channel.h"
#include "vision/image_ops.h"
#include "workflows/alignment_computation.h"
#include "workflows/board_corners.h"
#include "workflows/settle.h"

namespace zp {

namespace {

// Percent of the centre's mean white-minus-black difference taken as the bright level when the
// configured lightRatio is not between 11 and 89.
constexpr int32_t kDefaultLightRatio = 80;
// With fewer than kAutoMinCorners corners, a sweep value is held while st.retryCounter runs 0 to
// 4, and the sixth such frame moves on.
constexpr int32_t kRetriesPerSweepValue = 5;
// The step 5 board search gets its first frame plus three retries; the fourth failure enters step
// 7.
constexpr int32_t kBoardRetries = 3;
constexpr int32_t kCornerRatio = 25;

void ShowPattern(WorkflowContext& ctx, int32_t kind, int32_t cornerIndex) {
    ctx.pattern.patternKind = kind;
    ctx.pattern.cornerIndex = cornerIndex;
}

void RepaintAndSettle(WorkflowContext& ctx) {
    RepaintPattern(ctx);
    SettleFrames(ctx.host, ctx.param);
}

void PublishCorners(WorkflowContext& ctx, WorkflowState& st) {
    ctx.feed.StoreCorners(st.align.workGrid);
    SweepProgress progress;
    progress.running = st.autoAlign.tuning.started != 0;
    progress.value = ctx.sensor.TuningCurrentValue();
    progress.minimum = ctx.param.tuneMin;
    progress.maximum = ctx.param.tuneMax;
    progress.cornersFound = st.align.workGrid.count;
    ctx.feed.StoreSweep(progress);
    ctx.host.FeedUpdated();
}

void EndHiddenCellsWait(WorkflowContext& ctx, WorkflowState& st) {
    st.autoAlign.retake = HiddenCellsRetake{};
    ctx.feed.StoreHiddenCellsWait(false);
}

// Camera pixels kept around the screen's bright area: the corner refinement's reach (5) and a
// few more.
constexpr int32_t kScreenAreaMargin = 8;

// Step 2: the screen's area from the white and black references.
int32_t ScreenAreaStep(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    const int channel = st.autoAlign.alignChannel;
    // Two settled frames run this step: with white showing, the white reference is taken and the
    // next pattern shown; any other pattern is treated as the black one.
    if (ctx.pattern.patternKind == kPatternWhite) {
        ExtractChannel(f.colour, f.whiteReference, channel, f.fullRect);
        ctx.pattern.NextPattern();
        RepaintAndSettle(ctx);
        return kAutoGoOn;
    }
    ExtractChannel(f.colour, f.blackReference, channel, f.fullRect);
    SubtractWithFloor(f.whiteReference, f.blackReference, f.threshold, 1);

    const cv::Rect& full = f.fullRect;
    // Middle two-thirds each way: a 640 x 480 frame at the origin gives x 106, y 80, 428 wide and
    // 320 high.
    const cv::Rect centre{full.x + full.width / 6, full.y + full.height / 6, full.width - 2 * (full.width / 6),
                          full.height - 2 * (full.height / 6)};
    const int32_t lightRatio = ctx.param.lightRatio;
    const int32_t r = (lightRatio > 10 && lightRatio < 90) ? lightRatio : kDefaultLightRatio;
    // Example: a centre mean of 120.5 with ratio 80 gives 96.4, which the cast truncates to 96.
    const auto level = static_cast<int32_t>(MeanInRect(f.threshold, centre) * static_cast<float>(r) * 0.01f);

    const cv::Rect screen = LargestBrightRegion(ctx.finder, f.threshold, f.alignmentRoi, level);
    const cv::Rect& roi = f.alignmentRoi;
    // The found area is clipped to the current region; for a 640-pixel-wide frame the width test
    // below then needs more than 182 pixels (7 x 183 = 1281 > 1280).
    const int32_t left = std::max(screen.x, roi.x);
    const int32_t top = std::max(screen.y, roi.y);
    const int32_t right = std::min(screen.x + screen.width, roi.x + roi.width);
    const int32_t bottom = std::min(screen.y + screen.height, roi.y + roi.height);
    // More than 2/7 of the frame each way, compared exactly.
    if (7 * (right - left) > 2 * f.width && 7 * (bottom - top) > 2 * f.height) {
        // A little beyond the screen's edge, so that the board's outermost cells stay whole in
        // the searched picture and are not taken for cells cut by its border.
        const int32_t x0 = std::max(left - kScreenAreaMargin, full.x);
        const int32_t y0 = std::max(top - kScreenAreaMargin, full.y);
        const int32_t x1 = std::min(right + kScreenAreaMargin, full.x + full.width);
        const int32_t y1 = std::min(bottom + kScreenAreaMargin, full.y + full.height);
        f.alignmentRoi = {x0, y0, x1 - x0, y1 - y0};
    }
    ctx.host.Modes().autoStep = 3;
    ShowPattern(ctx, kPatternChessboard, kNoCorner);
    RepaintAndSettle(ctx);
    return kAutoGoOn;
}

// Step 3: the brightness (or exposure) sweep.
int32_t SweepStep(WorkflowContext& ctx, WorkflowState& st) {
    TuningState& tuning = st.autoAlign.tuning;
    const ParamRecord& p = ctx.param;
    const int32_t count = FindBoardCorners(ctx, st, BoardSearch::Reference);
    PublishCorners(ctx, st);
    if (count > kSweepDoneCorners) {
        ctx.host.Modes().autoStep = 4;
        return kAutoGoOn;
    }
    const bool exposure = ctx.sensor.TuningIsExposure();
    // The first sweep frame only moves the sensor to the starting end (tuneMin for a positive
    // step, tuneMax otherwise) and applies the stage set; its corner count, found above, is not
    // compared with the best.
    if (tuning.started == 0) {
        StageSet set = AlignStage(ctx);
        SetTuningValueOf(set, exposure, p.tuneStep > 0 ? p.tuneMin : p.tuneMax);
        ApplyAlignmentStageSet(ctx.host, p, ctx.sensor, set);
        tuning.started = 1;
        tuning.writes = 0;
        return kAutoGoOn;
    }
    if (count < kAutoMinCorners) {
        if (st.retryCounter++ < kRetriesPerSweepValue) return kAutoGoOn;
        st.retryCounter = 0;
    }
    const int32_t current = ctx.sensor.TuningCurrentValue();
    // Only a strictly higher count replaces the best, so on a tie the earlier value stays.
    if (count > tuning.bestCount) {
        tuning.bestCount = count;
        if (count > 0) tuning.foundAny = 1;
        tuning.bestValue = current;
    }

    const int32_t step = p.tuneStep;
    const int32_t low = std::min(p.tuneMin, p.tuneMax);
    const int32_t high = std::max(p.tuneMin, p.tuneMax);
    // A sensor that clamps the control below tuneMax would never reach the end; the sweep can
    // need at most one write per step across the range.
    const int32_t maxWrites = step != 0 ? (high - low) / std::abs(step) + 2 : 0;
    // maxWrites example: tuneMin 0, tuneMax 255, step 16 gives 255 / 16 + 2 = 17 writes at most.
    // The end is reached when the value sits on the end the step moves toward, or the step is 0.
    const bool atEnd = step == 0 || (current == p.tuneMin && step < 0) || (current == p.tuneMax && step > 0);
    if (!atEnd && tuning.writes < maxWrites) {
        const int32_t next = std::clamp(current + step, low, high);
        // A value the clamp leaves unchanged, or one the sensor refuses, ends the sweep just as
        // reaching the end does.
        if (next != current && ctx.sensor.SetTuningValue(next)) {
            ++tuning.writes;
            SettleAfterSensorChange(ctx.host, p);
            return kAutoGoOn;
        }
    }

    // The sweep is over: back to the best value seen.
    if (tuning.foundAny == 0) tuning.bestValue = TuningValueOf(AlignStage(ctx), exposure);
    if (ctx.sensor.TuningCurrentValue() != tuning.bestValue) {
        ctx.sensor.SetTuningValue(tuning.bestValue);
        SettleAfterSensorChange(ctx.host, p);
    }
    ctx.host.Modes().autoStep = 4;
    return kAutoGoOn;
}

void StartQuadrantSearch(WorkflowContext& ctx, WorkflowState& st) {
    st.retryCounter = 0;
    st.align.collectedGrid = CornerGrid{};
    ctx.host.Modes().autoStep = 6;
    st.autoAlign.quadrantCounter = 0;
    ShowPattern(ctx, kPatternQuadrantFirst, kNoCorner);
    ctx.pattern.quadrantFill = ctx.param.findFlip != 0 ? 1 : 0;
    RepaintAndSettle(ctx);
}

// Step 5: references again over the region, then the whole board.
int32_t WholeBoardStep(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    const int channel = st.autoAlign.alignChannel;
    switch (ctx.pattern.patternKind) {
        case kPatternWhite:
            if (!PassSettleGate(ctx.host)) return kAutoGoOn;
            // Cleared first because only the region's pixels are extracted: outside it the
            // reference is 0, not step 2's full-frame capture.
            FillImage(f.whiteReference, 0);
            ExtractChannel(f.colour, f.whiteReference, channel, f.alignmentRoi);
            ctx.pattern.NextPattern();
            st.retryCounter = 0;
            RepaintAndSettle(ctx);
            return kAutoGoOn;
        case kPatternBlack:
            if (!PassSettleGate(ctx.host)) return kAutoGoOn;
            FillImage(f.blackReference, 0);
            ExtractChannel(f.colour, f.blackReference, channel, f.alignmentRoi);
            ShowPattern(ctx, kPatternChessboard, kNoCorner);
            RepaintPattern(ctx);
            st.retryCounter = 0;
            SettleFrames(ctx.host, ctx.param);
            return kAutoGoOn;
        case kPatternChessboard: {
            // No gate: the search starts on the first frame after the black capture.
            const int32_t count = FindBoardCorners(ctx, st, BoardSearch::Sweep);
            PublishCorners(ctx, st);
            // Thirty-five corners are not enough: CheckGridOrder must also accept their order, or
            // the frame counts as a failed try.
            if (count == kMaxBoardPoints && CheckGridOrder(st.align.workGrid, BoardOf(ctx.pattern))) {
                st.autoAlign.boardGrid = st.align.workGrid;
                StartQuadrantSearch(ctx, st);
                return kAutoGoOn;
            }
            if (st.retryCounter++ < kBoardRetries) return kAutoGoOn;
            FillImage(f.work, 255);
            EnterCornerByCorner(ctx, st);
            return kAutoGoOn;
        }
        default:
            return kAutoGoOn;
    }
}

// Step 7: the corner whose four cells are lit.
int32_t CornerByCornerStep(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    AlignmentState& a = st.align;
    const int32_t k = ctx.pattern.cornerIndex;
    if (k < 0 || k > kLastCornerIndex) return kAutoGoOn;

    BinarizeByRatio(f, kCornerRatio, true, f.alignmentRoi, st.autoAlign.alignChannel);
    // An empty kernel makes cv::dilate grow the binarized picture with a 3 x 3 square before the 3
    // x 3 corner search.
    cv::dilate(f.work, f.work, cv::Mat());
    // Found on the binarized picture, refined on the grey one.
    cv::Mat grey;
    a.workGrid = CornerGrid{};
    a.workGrid.count = 1;
    bool found = FindChessboard(f, 3, 3, a.workGrid) >= 1;
    if (found) {
        // One lit corner is asked for; anything beyond the first is not a lit corner.
        std::fill(a.workGrid.points.begin() + 1, a.workGrid.points.end(), cv::Point2f{});
        a.workGrid.count = 1;
        NormaliseByReferences(f, f.alignmentRoi, st.autoAlign.alignChannel, grey);
        RefineCorners(grey, a.workGrid);
        // Cells cut by something in front of the screen make no corner.
        found = KeepBoardCrossings(grey, a.workGrid) == 1;
    }
    if (k == 0) st.autoAlign.cornerList.clear();
    MergeIntoList(st.autoAlign.cornerList, a.workGrid);
    if (found) {
        CornerGrid one{};
        one.points[0] = a.workGrid.points[0];
        one.count = 1;
        RefineCorners(grey, one);
        // Stored at its own index k, so collectedGrid keeps board positions with gaps at missed
        // corners, while count counts only those found.
        a.collectedGrid.points[static_cast<std::size_t>(k)] = one.points[0];
        ++a.collectedGrid.count;
    }
    // Set before the outcome, so each failure return below leaves the losing-corners message for
    // the shell.
    ctx.host.LastMessageId() = kMsgLosingCorners;

    if (k < kLastCornerIndex) {
        st.retryCounter = 0;
        ctx.pattern.cornerIndex = k + 1;
        // cornerIndex has already moved on. The run fails early once the corners missed so far
        // exceed minCorners: with 17, the 18th corner shown with none found gives 18 - 0 > 17.
        if ((k + 1) - a.collectedGrid.count > a.minCorners) return kAutoFailed;
        RepaintAndSettle(ctx);
        return kAutoGoOn;
    }
    // After the last corner: too few found fails; with some missing, a hidden-cells retake is
    // tried first; with all of them, the model is computed at once.
    if (a.collectedGrid.count < a.minCorners) return kAutoFailed;
    if (a.collectedGrid.count < kMaxBoardPoints && StartHiddenCellsRetake(ctx, st)) return kAutoGoOn;
    return AlignFromCollectedCorners(ctx, st);
}

}  // namespace

int32_t AlignFromCollectedCorners(WorkflowContext& ctx, WorkflowState& st) {
    AlignmentState& a = st.align;
    ctx.host.LastMessageId() = kMsgLosingCorners;
    if (a.collectedGrid.count < a.minCorners) return kAutoFailed;
    if (RejectOutliers(a.collectedGrid, BoardOf(ctx.pattern)) < 0) return kAutoFailed;
    a.workGrid = a.collectedGrid;
    st.autoAlign.boardGrid = a.collectedGrid;
    const int32_t result = RunComputeAlignment(ctx, st);
    // The computation works on st.align through its context, so boardGrid is set again to workGrid
    // as the computation left it.
    st.autoAlign.boardGrid = a.workGrid;
    return result;
}

void EnterCornerByCorner(WorkflowContext& ctx, WorkflowState& st) {
    // Step 7 collects its own corners: an alignment computed in step 6 left its per-corner
    // errors here, which would count as corners found and reach the outlier check as points.
    st.align.collectedGrid = CornerGrid{};
    st.align.workGrid = CornerGrid{};
    st.autoAlign.cornerList.clear();
    EndHiddenCellsWait(ctx, st);
    ShowPattern(ctx, kPatternCorner, 0);
    ctx.host.Modes().autoStep = 7;
    st.retryCounter = 0;
    RepaintAndSettle(ctx);
}

int32_t RunComputeAlignment(WorkflowContext& ctx, WorkflowState& st) {
    AlignmentContext actx = MakeAlignmentContext(ctx, st);
    const int32_t result = ComputeAlignment(actx);
    // The computation's message is passed on whatever the result, so on success the 10020 preset
    // by the callers is replaced too.
    ctx.host.LastMessageId() = st.align.lastMessageId;
    return result;
}

// Unlike StartAutoAlignment, this sets neither f.alignmentRoi nor st.autoAlign.tuning directly.
void RestartAutoAlignment(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    PrepareAlignmentImages(f);
    ctx.host.Modes().ResetToAutoAlign();
    ctx.pattern.Layout(ctx.pattern.Values(), ctx.host.PatternMetrics());
    ctx.aspect.RefreshDesktop(ctx.host);
    ShowPattern(ctx, kPatternChessboard, kNoCorner);
    st.align.workGrid = CornerGrid{};
    st.align.collectedGrid = CornerGrid{};
    st.autoAlign.boardGrid = CornerGrid{};
    st.autoAlign.cornerList.clear();
    EndHiddenCellsWait(ctx, st);
    st.autoAlign.alignChannel = AlignStage(ctx).channel;
    ctx.sensor.SetAutoExposure(true);
    ApplyAlignmentStageSet(ctx.host, ctx.param, ctx.sensor, ctx.param.alignStages[0]);
    st.align.minCorners = kAutoMinCorners;
    st.align.manualAlignment = 0;
    FillImage(f.work, 255);
    // UseFullLens goes through a context over this same state, so the next computation starts from
    // the selected lens record's full lens.
    AlignmentContext actx = MakeAlignmentContext(ctx, st);
    UseFullLens(actx);
    ctx.feed.StoreCorners(CornerGrid{});
    ctx.feed.StoreSweep(SweepProgress{});
}

void StartAutoAlignment(WorkflowContext& ctx, WorkflowState& st) {
    RestartAutoAlignment(ctx, st);
    // Set after the restart, so the starting region uses aspect's cameraWidth as RefreshDesktop
    // left it.
    ctx.frame.alignmentRoi = InitialAlignmentRoi(ctx.frame, ctx.aspect.cameraWidth);
    st.autoAlign.tuning = TuningState{};
}

void BeginMeasuring(WorkflowContext& ctx, WorkflowState& st) {
    ModeState& modes = ctx.host.Modes();
    // Acts only while auto alignment waits at step 1; at any other step the call does nothing.
    if (modes.autoStep.Load() != 1) return;
    (void)st;
    ShowPattern(ctx, kPatternWhite, kNoCorner);
    ApplyAlignmentStageSet(ctx.host, ctx.param, ctx.sensor, AlignStage(ctx));
    RepaintPattern(ctx);
    SettleAfterSensorChange(ctx.host, ctx.param);
    // Step 2 goes live last, so no frame runs it before the white screen and the sensor's
    // stage set are in place.
    modes.autoStep = 2;
    ctx.host.Gates().framesSuspended = 0;
}

int32_t AutoAlignStep(WorkflowContext& ctx, WorkflowState& st) {
    const int32_t step = ctx.host.Modes().autoStep.Load();
    if (step == 1) {
        ctx.feed.StorePreview(ctx.frame.colour);
        ctx.host.FeedUpdated();
        return kAutoGoOn;
    }
    // Step 5 gates its reference captures itself: its board search starts without waiting.
    if (step != 5 && !PassSettleGate(ctx.host)) return kAutoGoOn;
    switch (step) {
        case 2:
            return ScreenAreaStep(ctx, st);
        case 3:
            return SweepStep(ctx, st);
        // Step 4 lasts one frame: white is shown again for step 5's reference captures.
        case 4:
            ctx.host.Modes().autoStep = 5;
            ShowPattern(ctx, kPatternWhite, kNoCorner);
            st.retryCounter = 0;
            RepaintAndSettle(ctx);
            return kAutoGoOn;
        case 5:
            return WholeBoardStep(ctx, st);
        case 6:
            return QuadrantStep(ctx, st);
        case 7:
            return st.autoAlign.retake.active ? HiddenCellsRetakeStep(ctx, st) : CornerByCornerStep(ctx, st);
        default:
            return kAutoGoOn;
    }
}

// For 7 columns and 5 rows, columns 3 to 6 count as right and rows 2 to 4 as bottom, so the middle
// column and row go to the right and bottom halves; column 5 in row 1 gives quadrant 1.
int32_t QuadrantOfIndex(const BoardSize& board, int32_t index) {
    const GridCellPosition cell = GridCell(board, index);
    return (cell.column >= board.columns / 2 ? 1 : 0) + 2 * (cell.row >= board.rows / 2 ? 1 : 0);
}

}  // namespace zp
