// The objects the pen workflows work on (owned by the application and the capture object, alive
// as long as the workflows) and the workflows' own state, passed to every start, step and input
// function.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "board/alignment_pattern.h"
#include "settings/lens_table.h"
#include "settings/records.h"
#include "settings/screen_correction.h"
#include "vision/blob.h"
#include "vision/camera_model.h"
#include "vision/corner_grid.h"
#include "vision/frame_record.h"
#include "vision/spot_finder.h"
#include "workflows/alignment_files.h"
#include "workflows/alignment_state.h"
#include "workflows/display_aspect.h"
#include "workflows/hidden_corners.h"
#include "workflows/hot_spots.h"
#include "workflows/light_reference.h"
#include "workflows/pointer_output.h"
#include "workflows/screen_feed.h"
#include "workflows/sensor_tuning.h"
#include "workflows/workflow_host.h"

namespace zp {

struct WorkflowContext {
    FrameRecord& frame;
    SpotFinder& finder;
    CameraModel& model;
    AlignmentPattern& pattern;
    DisplayAspectState& aspect;
    DisplayAspectRecord& aspectRecord;
    AlignmentRecord& alignment;
    LensTable& lenses;
    AlignmentFiles& files;
    const ParamRecord& param;
    const ScreenCorrection& correction;
    SensorTuning& sensor;
    WorkflowHost& host;
    ScreenFeed& feed;        // what the screens show of the workflows' progress
    PointerOutput& pointer;  // where tracking moves the system pointer
};

// Auto alignment's brightness (or exposure) sweep.
struct TuningState {
    uint8_t started = 0;
    uint8_t foundAny = 0;
    int32_t bestCount = -1;
    int32_t bestValue = -1;
    int32_t writes = 0;  // values written in this sweep; bounds a sweep the sensor cannot finish
};

// Auto alignment's further looks at the cells something in front of the screen hid when every
// corner had been shown once: references and the whole board again, until the lost corners show
// or the wait is over.
struct HiddenCellsRetake {
    bool active = false;
    int64_t startMs = 0;
    int32_t boardLooks = 0;  // frames the board has been searched since the last references
    HiddenCorners hidden;
    // The lost corners showed on references taken before they did, which may still hold whoever
    // stood in front (the grey picture the corners are refined on is then wrong there): one more
    // round with fresh references gives the corners that count.
    bool clearSeen = false;
    bool freshReferences = false;  // this round's references were taken after clearSeen
};

struct AutoAlignState {
    int32_t alignChannel = kChannelRed;
    CornerGrid boardGrid{};
    CornerList cornerList;
    TuningState tuning{};
    int32_t sweepLevel = 0;
    int32_t quadrantCounter = 0;
    HiddenCellsRetake retake{};
    // The shell restarts a failed attempt through the same start call as a fresh entry; a
    // restart keeps the narrowed alignment region.
    bool restartPending = false;
};

// inputState values.
inline constexpr int32_t kInputNone = 0;
inline constexpr int32_t kInputPressed = 1;
inline constexpr int32_t kInputReleasedEarly = 2;

struct ManualAlignState {
    DotGrid dots{};
    std::atomic<int32_t> inputState{kInputNone};  // written by the main thread
    int32_t noSpotFrames = 0;
    int32_t samePlaceFrames = 0;
    int32_t redrawRequest = 0;
    std::atomic<int32_t> waitCursor{0};
    bool restartPending = false;
};

struct GainState {
    int32_t darkened = 0;
    std::array<cv::Point, 16> border{};
    HotSpotList hotSpots{};
    std::atomic<int32_t> waitCursor{0};
};

struct TrackingState {
    int32_t trackingChannel = kChannelRed;
    EdgeRect searchBounds{};
    SpotRecord current{};
    SpotRecord previous{};
    cv::Point2f trackedPoint{-1.0f, -1.0f};
    cv::Size desktop{};
    LightReferences light{};
    // The baselines are read from the first tracked frame: a frame's bytes are only valid on
    // the capture thread inside the frame callback.
    bool baselinesPending = false;
};

struct WorkflowState {
    AlignmentState align{};
    AutoAlignState autoAlign{};
    ManualAlignState manual{};
    GainState gain{};
    TrackingState tracking{};
    int32_t retryCounter = 0;
};

inline AlignmentContext MakeAlignmentContext(WorkflowContext& ctx, WorkflowState& st) {
    return AlignmentContext{ctx.model, ctx.pattern, ctx.aspect, ctx.aspectRecord, ctx.alignment,
                            ctx.lenses,  st.align,    ctx.files, ctx.param.reserve3};
}

// The screens paint the feed's copies of the pattern and the geometry, never the working ones
// the capture thread changes: a change is published before the screen is asked to show it.
inline void PublishScreen(WorkflowContext& ctx) {
    ctx.feed.StorePattern(ctx.pattern);
    ctx.feed.StoreGeometry({ctx.aspect.desktopWidth, ctx.aspect.desktopHeight, ctx.aspect.cameraWidth,
                            ctx.aspect.cameraHeight, ctx.aspect.EffectiveFactor(), ctx.frame.alignmentRoi,
                            ctx.frame.trackingRoi, ctx.model});
}
inline void RepaintPattern(WorkflowContext& ctx) {
    PublishScreen(ctx);
    ctx.host.RepaintNow();
}

inline BoardSize BoardOf(const AlignmentPattern& pattern) { return {pattern.Columns(), pattern.Rows()}; }

inline int32_t StageIndex(int32_t level) { return std::clamp(level, 0, kStageSetCount - 1); }
inline const StageSet& AlignStage(const WorkflowContext& ctx) {
    return ctx.param.alignStages[static_cast<std::size_t>(StageIndex(ctx.host.AlignGainLevel()))];
}
inline const StageSet& ThresholdStage(const WorkflowContext& ctx) {
    return ctx.param.thresholdStages[static_cast<std::size_t>(StageIndex(ctx.host.ThresholdGainLevel()))];
}

// fullRect shrunk by a tenth of the camera width on every side.
inline cv::Rect InitialAlignmentRoi(const FrameRecord& frame, int32_t cameraWidth) {
    const int32_t m = static_cast<int32_t>(0.1f * static_cast<float>(cameraWidth));
    const cv::Rect& f = frame.fullRect;
    return {f.x + m, f.y + m, f.width - 2 * m, f.height - 2 * m};
}

// Spot records as at the start of tracking and of manual alignment.
inline void ResetSpotRecord(SpotRecord& spot) {
    spot = SpotRecord{};
    spot.blobCount = -1;
    spot.rect = {-1, -1, -1, -1};
    spot.spans = {-1, -1};
    spot.probes[0] = -1;
    spot.centroid = {-1.0f, -1.0f};
    spot.screenPoint = {-1.0f, -1.0f};
}

}  // namespace zp
