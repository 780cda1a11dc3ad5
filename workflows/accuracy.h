// How well a camera model maps the drawn chessboard, the display-aspect search, and whether
// the sensor sees the whole screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <opencv2/core/types.hpp>

#include "settings/records.h"
#include "workflows/alignment_state.h"

namespace zp {

// The first 28 bytes of the alignment record. Errors are in screen pixels.
struct AccuracyRecord {
    int32_t grade = kGradeNotAligned;
    float maxErrorX = 0.0f;
    float maxErrorY = 0.0f;
    float meanErrorX = 0.0f;
    float meanErrorY = 0.0f;
    int32_t lostCorners = 0;
    int32_t badCorners = 0;
};

AccuracyRecord GetAccuracy(const AlignmentRecord& record);
void SetAccuracy(AlignmentRecord& record, const AccuracyRecord& accuracy);

// Grade of mean errors: Good up to 6 pixels in both axes, Coarse up to 15, else Bad.
int32_t GradeForMeanError(float meanX, float meanY);

// The accuracy with the mean screen error predicted at the screen's border (`borderError`, a
// distance) taken into the errors the grade is computed from: a fit that holds only where the
// corners are is graded by its border too. The distance counts evenly on both axes; an untold
// border (negative) or a failed accuracy changes nothing, and the grade can only fall.
AccuracyRecord WithBorderError(AccuracyRecord accuracy, float borderError);

// The error the searches compare: length of the mean error, the largest float for a failure.
float TrialError(const AccuracyRecord& accuracy);

// Camera point to screen point as tracking maps it before its correction and lens offset.
cv::Point2f CameraToScreen(const CameraModel& model, float aspectFactor, cv::Point2f camera);

// Fills the record's accuracy fields and the per-corner errors in collectedGrid for the model
// in use and workGrid; outside search mode, corners off by more than 15 pixels are negated in
// workGrid and counted as bad.
void EvaluateAccuracy(AlignmentContext& ctx);

// The same with the screen point of every valid workGrid corner given by `screenOf` (grid
// index, camera point) instead of the model in use; the grade of held-out errors uses it.
using CornerScreenFn = std::function<cv::Point2f(int32_t gridIndex, cv::Point2f camera)>;
void EvaluateAccuracyWith(AlignmentContext& ctx, const CornerScreenFn& screenOf);

// Chooses the display aspect (with auto detect) by building and evaluating the model for the
// candidates and refined heights; otherwise applies the stored one. Never writes the alignment
// record.
void SearchDisplayAspect(AlignmentContext& ctx);

// Sets the aspect in the alignment record, the state and the display-aspect record.
void ApplyDisplayAspect(AlignmentContext& ctx, float width, float height);

// Display aspects tried first, landscape (width, height).
struct AspectCandidate {
    float width;
    float height;
};
inline constexpr std::array<AspectCandidate, 5> kAspectCandidates{
    {{4.0f, 3.0f}, {16.0f, 9.0f}, {16.0f, 10.0f}, {5.0f, 4.0f}, {5.0f, 3.0f}}};

// The frame grown by one pixel on every side, left and top included.
inline bool IsInsideCoverageFrame(cv::Point p, int32_t width, int32_t height) {
    return p.x >= -1 && p.y >= -1 && p.x < width + 1 && p.y < height + 1;
}

struct CoverageCheck {
    int32_t result = 0;  // 0: the sensor sees the whole screen; 1: it does not
    // The camera frame's border mapped to the screen, clockwise from the top-left corner;
    // filled only when the result is 1.
    std::array<cv::Point, 16> polygon{};
};

CoverageCheck CheckCoverage(const CameraModel& model, const DisplayAspectState& aspect);

}  // namespace zp
