// What both alignments share while they turn a corner grid into the camera model, and the
// objects the computation works on, passed in by reference so that tests and tools can own them.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "board/alignment_pattern.h"
#include "settings/lens_table.h"
#include "settings/records.h"
#include "vision/camera_model.h"
#include "vision/geometry_types.h"
#include "workflows/alignment_files.h"
#include "workflows/display_aspect.h"

namespace zp {

// Messages a failed alignment leaves for the shell.
inline constexpr int32_t kMsgLosingCorners = 10020;
inline constexpr int32_t kMsgCannotBuildModel = 10021;
inline constexpr int32_t kMsgBadAlignment = 10022;
inline constexpr int32_t kMsgCoarseAlignment = 10023;

inline constexpr int32_t kAutoMinCorners = 17;
inline constexpr int32_t kManualMinCorners = 6;

struct AlignmentState {
    int32_t minCorners = kAutoMinCorners;
    CornerGrid workGrid{};
    // Corners found one at a time; after an evaluation the per-corner errors.
    CornerGrid collectedGrid{};
    PointSet aspectPointSet{};  // plane x times the display-aspect factor
    PointSet plainPointSet{};   // plane x as drawn
    cv::Point2f selectedPrincipalPoint{};
    std::array<float, 4> selectedDistortion{};  // k1, k2, p1, p2 of the selected lens record
    int32_t fewPointsModel = 0;
    int32_t searchMode = 0;
    // Where a search's trial fits start (all zero: each fit finds its own start). The trials of
    // one search differ a little from the pose that began it, so they converge from there in a
    // few steps, which keeps the whole search inside one frame's time.
    PoseVector searchStart{};
    int32_t errorWeighting = 0;  // 1: far corners weigh more, 2: less, else plain
    // Manual alignment asks for 9 of the 35 positions; the others do not count as lost.
    int32_t manualAlignment = 0;
    int32_t lastMessageId = 0;
    // The alignment's lens is a line refined from corners (by it or an earlier alignment); the
    // table is written with the alignment record.
    int32_t refinedLens = 0;
    // 0: the board alignment keeps to the table's lenses (a tool or test comparing with it).
    int32_t refineLens = 1;
    // Mean screen error the chosen mapping is predicted to make at the screen's border, beyond
    // the corners it was fitted to; negative when it could not be told.
    float predictedBorderError = -1.0f;
};

struct AlignmentContext {
    CameraModel& model;
    const AlignmentPattern& pattern;
    DisplayAspectState& aspect;
    DisplayAspectRecord& aspectRecord;
    AlignmentRecord& record;
    LensTable& lenses;
    AlignmentState& state;
    AlignmentFiles& files;
    int32_t reserve3 = 0;  // search passes: 0 ... 2 one pass with that weighting, 3 or more all three
};

LensModel ToLensModel(const LensRecord& record);
LensRecord ToLensRecord(const LensModel& lens);

}  // namespace zp
