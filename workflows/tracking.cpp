/*
 * StartTracking runs on the main thread and resets the tracking state. TrackFrame runs on each
 * frame on the capture thread. It takes the light baselines on the first frame when they are
 * pending, finds the spot through FindSpot, and lets a light change override the spot's result.
 * FindSpot extracts the tracking channel, finds blobs against the threshold, and chooses a
 * candidate. It then takes the candidate's weighted centroid, drops it if the picture is too
 * noisy, and maps it to the screen.
 */
#include "workflows/tracking.h"

#include "vision/extract_channel.h"
#include "vision/image_ops.h"
#include "workflows/screen_mapping.h"
#include "workflows/spot_candidate.h"

namespace zp {

void StartTracking(WorkflowContext& ctx, WorkflowState& st) {
    TrackingState& t = st.tracking;
    ctx.host.Modes().ResetToTracking();
    // Baselines are taken only when light watching is set up (variance and interval both positive)
    // and there are light references to fill.
    t.baselinesPending = ctx.param.spyVariance > 0 && ctx.param.spyInterval > 0 && t.light.count > 0;
    t.light.frameCounter = 0;
    t.trackingChannel = ThresholdStage(ctx).channel;
    ResetSpotRecord(t.current);
    ResetSpotRecord(t.previous);
    ReleaseAlignmentImages(ctx.frame);
    FillImage(ctx.frame.work, 0);
    const cv::Rect& roi = ctx.frame.trackingRoi;
    // EdgeRect holds edges rather than a size. For example, roi (10, 20, 300, 200) gives right 310
    // and bottom 220.
    t.searchBounds = {roi.x, roi.y, roi.x + roi.width, roi.y + roi.height};
    t.desktop = ctx.host.DesktopSize();
}

SpotCentroid WeightedCentroid(const cv::Mat& colour, cv::Rect rect, int channel, int32_t maxAveNoise) {
    SpotCentroid result;
    // Only the clipped part is summed, so reads stay inside the image. The fallback centre below
    // uses the unclipped rect.
    const cv::Rect inside = rect & cv::Rect(0, 0, colour.cols, colour.rows);
    uint32_t total = 0, sx = 0, sy = 0, noiseSum = 0, noiseCount = 0;
    // For any other channel or image type nothing is summed. The result is the rect's centre with
    // noise 0.
    if (IsColourChannel(channel) && colour.type() == CV_8UC3) {
        for (int y = inside.y; y < inside.y + inside.height; ++y) {
            const uint8_t* row = colour.ptr<uint8_t>(y);
            for (int x = inside.x; x < inside.x + inside.width; ++x) {
                // Pixels are stored interleaved, so byte 3 * x + channel is this channel's value
                // at x.
                const uint32_t v = row[3 * x + channel];
                if (v != 0) {
                    total += v;
                    sx += v * static_cast<uint32_t>(x);
                    sy += v * static_cast<uint32_t>(y);
                } else if (maxAveNoise > 0) {
                    ++noiseCount;
                    // Noise always reads byte 2 of each unlit pixel, whatever the tracking channel
                    // is.
                    noiseSum += row[3 * x + 2];
                }
            }
        }
    }
    if (total > 0) {
        // For example, a value of 100 at x 10 and 200 at x 13 give sx 3600 over a total of 300, so
        // x is 12.
        result.centre = {static_cast<float>(sx) / static_cast<float>(total),
                         static_cast<float>(sy) / static_cast<float>(total)};
    } else {
        result.centre = {static_cast<float>(rect.x) + static_cast<float>(rect.width) * 0.5f,
                         static_cast<float>(rect.y) + static_cast<float>(rect.height) * 0.5f};
    }
    // The mean is an integer mean, and it is 0 when there are no unlit pixels.
    result.noise = noiseCount >= 1 ? static_cast<int32_t>(noiseSum / noiseCount) : 0;
    return result;
}

namespace {

int32_t FindSpot(WorkflowContext& ctx, WorkflowState& st) {
    TrackingState& t = st.tracking;
    FrameRecord& f = ctx.frame;
    const int channel = t.trackingChannel;
    ExtractChannel(f.colour, f.work, channel, f.trackingRoi);
    t.current.blobCount = FindBlobs(ctx.finder, f.work, f.trackingRoi, f.threshold);

    if (!ChooseCandidate(f, ctx.finder, ctx.param, channel, t.current, t.previous, t.searchBounds)) {
        // The previous record keeps this frame's blob count, and its screen point is marked (-1,
        // -1).
        t.previous.blobCount = t.current.blobCount;
        t.previous.screenPoint = {-1.0f, -1.0f};
        return kTrackNoSpot;
    }

    const SpotCentroid c = WeightedCentroid(f.colour, t.current.rect, channel, ctx.param.maxAveNoise);
    t.current.centroid = c.centre;
    // A spot in a noisy picture is dropped; the previous spot stays as it was.
    if (ctx.param.maxAveNoise > 0 && c.noise > ctx.param.maxAveNoise) return kTrackNoSpot;

    // fewPointsModel selects which lens offset pair the mapping adds.
    const ScreenMapping mapping{ctx.model, ctx.aspect.factor, ctx.correction, st.align.fewPointsModel != 0};
    t.current.screenPoint = MapCameraToScreen(mapping, t.current.centroid);
    t.trackedPoint = t.current.screenPoint;
    // previous is replaced only by a spot that passed every test and was mapped.
    t.previous = t.current;
    return kTrackFound;
}

}  // namespace

int32_t TrackFrame(WorkflowContext& ctx, WorkflowState& st) {
    TrackingState& t = st.tracking;
    if (t.baselinesPending) {
        TakeLightBaselines(t.light, ctx.frame.colour, ThresholdStage(ctx).channel);
        t.baselinesPending = false;
    }
    int32_t result = FindSpot(ctx, st);
    // The light check runs on every frame after the spot search and replaces the result whether a
    // spot was found or not.
    if (LightChanged(t.light, ctx.frame.colour, t.trackingChannel, ctx.param.spyVariance, ctx.param.spyInterval)) {
        ctx.host.LastMessageId() = workflow_text::kLightChanged;
        result = kTrackLightChanged;
    }
    return result;
}

}  // namespace zp
