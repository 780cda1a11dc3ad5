/*
 * Finds the per-pixel spot threshold and the hot spots, in steps the capture thread runs one frame
 * at a time. StartGainFinding places the tracking region and sets gainStep to 1. GainStep then
 * darkens the sensor, applies the threshold stage set and clears the work image. Next it takes the
 * per-pixel maximum over kGainFrames frames, dilates it and masks it to the screen polygon.
 * Finally it builds the threshold image and collects the hot spots, stopping with 0 when there are
 * too many.
 */
#include "workflows/gain_finding.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "vision/image_ops.h"
#include "workflows/accuracy.h"
#include "workflows/screen_border.h"
#include "workflows/settle.h"

namespace zp {

void PlaceTrackingRegion(WorkflowContext& ctx, WorkflowState& st) {
    const int32_t cameraWidth = ctx.aspect.cameraWidth;
    const int32_t cameraHeight = ctx.aspect.cameraHeight;
    const cv::Size desktop = st.tracking.desktop;
    // For example, a 1920-wide desktop over a 320-wide camera gives 20 * 6 = 120. The division is
    // integer, so a 1024-wide desktop gives 20 * 3 = 60.
    const int32_t margin = cameraWidth > 0 ? 20 * (desktop.width / cameraWidth) : 0;
    std::array<cv::Point, 16>& border = st.gain.border;
    border = ScreenBorderPoints(ctx.model, desktop.width, desktop.height, ctx.aspect.factor, margin);

    ctx.frame.trackingRoi = {0, 0, cameraWidth, cameraHeight};
    st.tracking.light = LightReferences{};

    // The bounds start inverted, left at the full width and right at 0, so the first clamped point
    // sets all four.
    EdgeRect bounds{cameraWidth, cameraHeight, 0, 0};
    for (cv::Point& p : border) {
        // Clamping is inclusive, so a border point may sit on x = cameraWidth itself.
        p.x = std::clamp(p.x, 0, cameraWidth);
        p.y = std::clamp(p.y, 0, cameraHeight);
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    st.tracking.searchBounds = bounds;
    ctx.frame.trackingRoi = bounds.ToRect();
    PlaceLightReferences(st.tracking.light, border, bounds, ctx.param.spyVariance, ctx.param.spyInterval);
}

void StartGainFinding(WorkflowContext& ctx, WorkflowState& st) {
    ctx.host.Modes().ResetToGainFinding();
    // The desktop is refreshed before its size is read, so the aspect factor used for the border
    // matches the size stored here.
    ctx.aspect.RefreshDesktop(ctx.host);
    st.tracking.desktop = ctx.host.DesktopSize();
    PlaceTrackingRegion(ctx, st);
    st.gain.hotSpots = HotSpotList{};
    // The cleared list goes to the feed too, so the screen shows no hot spots from an earlier run.
    ctx.feed.StoreHotSpots(st.gain.hotSpots);
    st.gain.darkened = 0;
    st.gain.waitCursor = 1;
    ctx.host.ShowWaitCursor(true);
    ctx.host.ShowOverlay();
    // Set after all the setup, so GainStep's case 1 finds the region and lists in place.
    ctx.host.Modes().gainStep = 1;
}

namespace {

// Case 1 calls this twice, each time behind the settle gate. The first call only drops the tuning
// to its minimum. The second applies the threshold stage set and moves to step 2. `darkened` goes
// back to 0 for the next run.
int32_t GainDarken(WorkflowContext& ctx, WorkflowState& st) {
    if (st.gain.darkened == 0) {
        st.gain.darkened = 1;
        ctx.sensor.SetTuningValue(ctx.sensor.TuningRangeMinimum());
        SettleAfterSensorChange(ctx.host, ctx.param);
    } else {
        ctx.host.Modes().gainStep = 2;
        ctx.sensor.ApplyStageSet(ThresholdStage(ctx));
        SettleAfterSensorChange(ctx.host, ctx.param);
        st.gain.darkened = 0;
    }
    return 1;
}

int32_t GainAccumulate(WorkflowContext& ctx, WorkflowState& st) {
    FrameRecord& f = ctx.frame;
    const StageSet& stage = ThresholdStage(ctx);
    st.tracking.trackingChannel = stage.channel;
    // `retryCounter` is zeroed in step 2, so calls 0 to 19 accumulate and the 21st goes on.
    if (st.retryCounter++ < kGainFrames) {
        AccumulateMax(f.colour, f.work, stage.channel, f.trackingRoi);
        return 1;
    }
    // Two dilations with the default 3 x 3 element widen each bright pixel by two pixels, so
    // slight movement stays under the threshold.
    cv::dilate(f.work, f.work, cv::Mat(), cv::Point(-1, -1), 2);

    // Outside the screen polygon no spot may start.
    FillImage(f.threshold, 255);
    FillImage(f.background, 255);
    std::array<cv::Point, 16> polygon = st.gain.border;
    const cv::Point* contour = polygon.data();
    const int points = static_cast<int>(polygon.size());
    cv::fillPoly(f.threshold, &contour, &points, 1, cv::Scalar(0), cv::LINE_8, 0);
    cv::fillPoly(f.background, &contour, &points, 1, cv::Scalar(0), cv::LINE_8, 0);

    int hot = BuildThresholdImage(f, f.work, stage.thresGap, kHotLimit);
    // Fewer than kMinHotPixels counts as none, and no spots are collected.
    if (hot < kMinHotPixels) hot = 0;

    HotSpotList list;
    if (hot > 0) {
        const float factor = ctx.aspect.factor;
        const CameraModel& model = ctx.model;
        const std::array<cv::Point, 16>& b = st.gain.border;
        list = CollectHotSpots(
            f.threshold, f.trackingRoi, [&](cv::Point2f c) { return CameraToScreen(model, factor, c); },
            st.tracking.desktop, {b[0], b[4], b[8], b[12]});
    }
    st.gain.hotSpots = list;
    // The tracking screen marks the hot pixels from this image; tracking never changes it, but
    // the next alignment works in the same buffer.
    ctx.feed.StoreThreshold(f.threshold);
    ctx.feed.StoreHotSpots(list);

    st.gain.waitCursor = 0;
    ctx.host.ShowWaitCursor(false);
    if (TooManyHotSpots(list, ctx.param.hotSpotRatio)) {
        ctx.host.LastMessageId() = workflow_text::kTooManyHotSpots;
        // The wait cursor is already off when the step stops with 0.
        return 0;
    }
    if (list.count > 0) ctx.host.ShowWarning(workflow_text::kSmallHotSpot);
    ctx.host.Modes().gainStep = 5;
    // With gainStep 5, later calls fall to the default branch and return 1.
    return kGainDone;
}

}  // namespace

int32_t GainStep(WorkflowContext& ctx, WorkflowState& st) {
    switch (ctx.host.Modes().gainStep.Load()) {
        case 1:
            if (!PassSettleGate(ctx.host)) return 1;
            return GainDarken(ctx, st);
        case 2:
            if (!PassSettleGate(ctx.host)) return 1;
            FillImage(ctx.frame.work, 0);
            ctx.host.Modes().gainStep = 3;
            st.retryCounter = 0;
            return 1;
        case 3:
            return GainAccumulate(ctx, st);
        default:
            return 1;
    }
}

}  // namespace zp
