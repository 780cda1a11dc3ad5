/*
 * Runs manual alignment as a step machine kept in the host's manualStep: 1 previews, 2 fixes
 * exposure, 3 clears the work image, 4 builds the spot threshold, 5 takes dots, 6 computes the
 * model and 7 runs the hot spot check. The main-thread calls (StartManualAlignment, ManualInput,
 * StartHotSpotCheck) only set manualStep, inputState and counters, and clear framesSuspended.
 * ManualStep on the capture thread reads them each frame and does the work. DetectDot finds the
 * pen's spot and RecordDot stores it in the dot grid, which PublishDots hands to the painter
 * through the feed.
 */
#include "workflows/manual_alignment.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/corner_grid.h"
#include "vision/dot_grid.h"
#include "vision/extract_channel.h"
#include "vision/image_ops.h"
#include "workflows/alignment_computation.h"
#include "workflows/auto_alignment.h"
#include "workflows/settle.h"
#include "workflows/spot_candidate.h"

namespace zp {

namespace {

constexpr int32_t kSamePlaceWarning = 5;

// The feed gets the dots together with samePlaceFrames, so the painter shows how long the spot has
// stayed put.
void PublishDots(WorkflowContext& ctx, const WorkflowState& st) {
    ctx.feed.StoreDots(ManualDots{st.manual.dots, st.manual.samePlaceFrames});
}

void RepaintDots(WorkflowContext& ctx, const WorkflowState& st) {
    PublishDots(ctx, st);
    RepaintPattern(ctx);
}

// retryCounter runs from 0, so calls 0 to 19 fold the channel's per-pixel maximum into work, and
// the 21st call turns those 20 frames into the threshold.
int32_t BuildSpotThreshold(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    const StageSet& stage = ThresholdStage(ctx);
    st.tracking.trackingChannel = stage.channel;
    if (st.retryCounter++ < kHotSpotCheckFrames) {
        AccumulateMax(f.colour, f.work, stage.channel, cv::Rect());
        return kManualGoOn;
    }
    // Two dilations with the default 3x3 kernel widen each bright area of the maximum image by two
    // pixels before it becomes the threshold.
    cv::dilate(f.work, f.work, cv::Mat(), cv::Point(-1, -1), 2);
    FillImage(f.threshold, 0);
    FillImage(f.background, 0);
    BuildThresholdImage(f, f.work, stage.thresGap, 240);

    st.manual.waitCursor = 0;
    ctx.host.ShowWaitCursor(false);
    ctx.host.Modes().manualStep = 5;
    ctx.host.HideOverlay();
    // The grid is reset and its first dot chosen before step 5 starts; redrawRequest makes
    // AskForDots repaint on its next call instead of looking for a spot.
    ResetDots(st.manual.dots);
    NextDot(st.manual.dots);
    PublishDots(ctx, st);
    ctx.host.RequestActivate();
    st.manual.redrawRequest = 1;
    return kManualGoOn;
}

// Does nothing until ManualInput has marked a press, so a spot seen without the button is never
// taken.
int32_t AskForDots(WorkflowContext& ctx, WorkflowState& st) {
    ManualAlignState& m = st.manual;
    if (m.redrawRequest != 0) {
        m.redrawRequest = 0;
        RepaintDots(ctx, st);
        return kManualGoOn;
    }
    if (m.inputState.load() == kInputNone) return kManualGoOn;
    switch (DetectDot(ctx, st)) {
        case kDotNone: {
            if (m.noSpotFrames <= kDotGiveUpFrames && m.inputState.load() != kInputReleasedEarly) return kManualGoOn;
            const int32_t result = RecordDot(ctx, st, st.tracking.current.centroid);
            m.noSpotFrames = 0;
            m.inputState = kInputNone;
            return result;
        }
        case kDotNew: {
            const int32_t result = RecordDot(ctx, st, st.tracking.current.centroid);
            m.inputState = kInputNone;
            return result;
        }
        // A spot on a dot already taken only repaints, and the press is dropped, so the user must
        // press again.
        default:
            RepaintDots(ctx, st);
            m.inputState = kInputNone;
            return kManualGoOn;
    }
}

int32_t ComputeFromDots(WorkflowContext& ctx, WorkflowState& st) {
    CornerGrid dots = st.manual.dots.grid;
    // Fewer than six valid dots, or two lying nearly on each other, fail before any model is
    // built.
    if (CountValid(dots) < kMinValidDots) {
        ctx.host.LastMessageId() = kMsgLosingCorners;
        return kManualFailed;
    }
    if (HasNearDuplicates(dots)) {
        ctx.host.LastMessageId() = kMsgCannotBuildModel;
        return kManualFailed;
    }
    st.align.workGrid = st.manual.dots.grid;
    return RunComputeAlignment(ctx, st);
}

// samePlaceFrames serves as a frame counter here, starting at 0 from StartHotSpotCheck. Any spot
// ends the check, and the yes/no answer chooses between a restart and quitting.
int32_t HotSpotCheck(WorkflowContext& ctx, WorkflowState& st) {
    if (DetectDot(ctx, st) != kDotNone) {
        return ctx.host.AskYesNo(workflow_text::kHotSpotFound) ? kManualRestart : kManualQuit;
    }
    if (st.manual.samePlaceFrames++ > kHotSpotCheckFrames) {
        ctx.host.ShowNotice(workflow_text::kNoHotSpot);
        return kManualRestart;
    }
    return kManualGoOn;
}

}  // namespace

// Returns to step 1 with auto exposure back on, the first alignment stage, an empty grid and
// cleared spot records, so the preview runs again until a button press.
void RestartManualAlignment(WorkflowContext& ctx, WorkflowState& st) {
    ctx.sensor.SetAutoExposure(true);
    ApplyAlignmentStageSet(ctx.host, ctx.param, ctx.sensor, ctx.param.alignStages[0]);
    ResetDots(st.manual.dots);
    ctx.host.Modes().ResetToManualAlign();
    ctx.host.Modes().manualStep = 1;
    ResetSpotRecord(st.tracking.current);
    ResetSpotRecord(st.tracking.previous);
    st.manual.samePlaceFrames = 0;
    ctx.frame.alignmentRoi = InitialAlignmentRoi(ctx.frame, ctx.aspect.cameraWidth);
    st.align.manualAlignment = 1;
    AlignmentContext actx = MakeAlignmentContext(ctx, st);
    UseReducedLens(actx);
    PublishDots(ctx, st);
}

void StartManualAlignment(WorkflowContext& ctx, WorkflowState& st) {
    // The reference images are prepared only when either one is missing.
    if (ctx.frame.blackReference.empty() || ctx.frame.whiteReference.empty()) PrepareAlignmentImages(ctx.frame);
    st.align.minCorners = kManualMinCorners;
    st.manual.redrawRequest = 0;
    // The dots sit on the board's nodes: laid out for the present work area with the stored
    // values, as auto alignment does. Here on the main thread only: a restart comes from the
    // capture thread, while the painter reads the nodes, and a display change lays out anew.
    ctx.pattern.Layout(ctx.pattern.Values(), ctx.host.PatternMetrics());
    ctx.aspect.RefreshDesktop(ctx.host);
    RestartManualAlignment(ctx, st);
    st.manual.noSpotFrames = 0;
    st.manual.inputState = kInputNone;
    ctx.host.Gates().framesSuspended = 0;
    RepaintPattern(ctx);
}

void ManualInput(WorkflowContext& ctx, WorkflowState& st, uint32_t message) {
    ManualAlignState& m = st.manual;
    const int32_t step = ctx.host.Modes().manualStep.Load();
    // A press during the preview starts the sequence at step 2, with the wait cursor and overlay
    // shown until BuildSpotThreshold hides them.
    if (step == 1 && message == kMsgButtonDown) {
        ctx.host.Modes().manualStep = 2;
        m.waitCursor = 1;
        ctx.host.ShowWaitCursor(true);
        st.gain.darkened = 0;
        ctx.host.ShowOverlay();
        ctx.host.Gates().framesSuspended = 0;
        return;
    }
    // At step 5 a down moves None to Pressed, and an up or double click while Pressed moves it to
    // ReleasedEarly. While ReleasedEarly, any message only clears framesSuspended, so AskForDots
    // runs and can record.
    if (step != 5) return;
    const int32_t input = m.inputState.load();
    if (input == kInputNone && message == kMsgButtonDown) {
        m.inputState = kInputPressed;
    } else if (input == kInputPressed && (message == kMsgButtonUp || message == kMsgButtonDoubleClick)) {
        m.inputState = kInputReleasedEarly;
    } else if (input == kInputReleasedEarly) {
        ctx.host.Gates().framesSuspended = 0;
    }
}

bool StartHotSpotCheck(WorkflowContext& ctx, WorkflowState& st) {
    ModeState& modes = ctx.host.Modes();
    // Starts only while dots are being asked for; otherwise the user hears a beep.
    if (modes.mode.Load() != ModeManualAlign || modes.manualStep.Load() != 5) {
        ctx.host.Beep();
        return false;
    }
    modes.manualStep = 7;
    st.manual.samePlaceFrames = 0;
    ctx.host.Gates().framesSuspended = 0;
    return true;
}

int32_t DetectDot(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    TrackingState& t = st.tracking;
    const cv::Point2f before = t.current.centroid;
    f.trackingRoi = f.alignmentRoi;
    const int channel = ThresholdStage(ctx).channel;
    ExtractChannel(f.colour, f.work, channel, f.trackingRoi);
    t.current.blobCount = FindBlobs(ctx.finder, f.work, f.trackingRoi, f.threshold);

    const std::optional<cv::Rect> chosen =
        ChooseCandidate(f, ctx.finder, ctx.param, channel, t.current, t.previous, t.searchBounds);
    // On a miss the previous record is cleared as well, so the next candidate choice does not lean
    // on an old spot, and noSpotFrames counts toward the give-up limit.
    if (!chosen) {
        t.current.centroid = {-1.0f, -1.0f};
        t.previous.blobCount = 0;
        t.previous.screenPoint = {-1.0f, -1.0f};
        ++st.manual.noSpotFrames;
        return kDotNone;
    }
    // The middle of the rectangle's pixels, with pixel centres at whole numbers as in tracking's
    // centroid: the model built from these points must map tracking's spots, and x + width / 2
    // would put every dot half a camera pixel (two to three screen pixels) right of and below it.
    const cv::Point2f centre{static_cast<float>(chosen->x) + static_cast<float>(chosen->width - 1) * 0.5f,
                             static_cast<float>(chosen->y) + static_cast<float>(chosen->height - 1) * 0.5f};
    // For x = 100 and width 4, the pixels 100 to 103 give 101.5.
    t.current.centroid = centre;
    // Both points must be positive, and within 10 pixels on each axis, to count as the same place;
    // otherwise the run of frames starts over at 0.
    const bool samePlace = centre.x > 0.0f && centre.y > 0.0f && before.x > 0.0f && before.y > 0.0f &&
                           std::fabs(before.x - centre.x) <= kSamePlacePixels &&
                           std::fabs(before.y - centre.y) <= kSamePlacePixels;
    st.manual.samePlaceFrames = samePlace ? st.manual.samePlaceFrames + 1 : 0;
    t.previous = t.current;
    return IsFreeDotPosition(st.manual.dots, centre) ? kDotNew : kDotTaken;
}

// The point goes to the current dot, then the grid moves on to the next free one.
int32_t RecordDot(WorkflowContext& ctx, WorkflowState& st, cv::Point2f camera) {
    DotGrid& dots = st.manual.dots;
    SetCurrentDot(dots, camera);
    const int32_t next = NextDot(dots);
    // A negative index means no dot is left, and step 6 computes the model.
    if (next < 0) {
        dots.current = -1;
        RepaintDots(ctx, st);
        ctx.host.ShowNotice(workflow_text::kAllDotsDone);
        ctx.host.Modes().manualStep = 6;
        ctx.host.Gates().framesSuspended = 0;
        return kManualGoOn;
    }
    // All nine dots are valid or skipped. With six or more valid, yes restarts and no computes;
    // with fewer, the answer picks between a restart and quitting.
    if (dots.validCount + dots.skippedCount >= kDotCount) {
        dots.current = -1;
        RepaintDots(ctx, st);
        if (dots.validCount >= kMinValidDots) {
            if (ctx.host.AskYesNo(workflow_text::kSomeDotsLost)) return kManualRestart;
            ctx.host.Modes().manualStep = 6;
            ctx.host.Gates().framesSuspended = 0;
            return kManualGoOn;
        }
        const bool redo = ctx.host.AskYesNo(workflow_text::kTooFewDots);
        ctx.host.Gates().framesSuspended = 0;
        return redo ? kManualRestart : kManualQuit;
    }
    RepaintDots(ctx, st);
    return kManualGoOn;
}

int32_t ManualStep(WorkflowContext& ctx, WorkflowState& st) {
    ModeState& modes = ctx.host.Modes();
    const int32_t step = modes.manualStep.Load();
    // The preview runs on every frame, without the settle gate, until the press that starts step
    // 2.
    if (step == 1) {
        ctx.feed.StorePreview(ctx.frame.colour);
        ctx.host.FeedUpdated();
        return kManualGoOn;
    }
    if (!PassSettleGate(ctx.host)) return kManualGoOn;
    switch (step) {
        case 2:
            modes.manualStep = 3;
            // Exposure is fixed to the threshold stage, and the settle wait keeps frames from the
            // old setting out of step 3.
            ctx.sensor.SetAutoExposure(false);
            ctx.sensor.ApplyStageSet(ThresholdStage(ctx));
            SettleAfterSensorChange(ctx.host, ctx.param);
            st.gain.darkened = 0;
            return kManualGoOn;
        case 3:
            // Cleared because step 4 takes per-pixel maxima into work.
            FillImage(ctx.frame.work, 0);
            modes.manualStep = 4;
            st.retryCounter = 0;
            return kManualGoOn;
        case 4:
            return BuildSpotThreshold(ctx, st);
        case 5:
            return AskForDots(ctx, st);
        case 6:
            return ComputeFromDots(ctx, st);
        case 7:
            return HotSpotCheck(ctx, st);
        default:
            return kManualGoOn;
    }
}

}  // namespace zp
