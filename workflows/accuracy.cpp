/*
 * Measures how well the camera model puts the chessboard corners on their screen nodes, searches
 * the display aspect that does this best, and checks whether the camera frame takes in the whole
 * screen. EvaluateAccuracyWith walks workGrid, writes each corner's error into collectedGrid and
 * stores the totals in ctx.record through SetAccuracy. TrialError reduces that record to one
 * number, which SearchDisplayAspect compares across trials. Each trial starts from a saved copy of
 * workGrid, because evaluation can negate corners in it.
 */
#include "workflows/accuracy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vision/corner_grid.h"
#include "workflows/alignment_computation.h"
#include "workflows/screen_border.h"

namespace zp {
namespace {

// Error of a failed trial; searches also start their best value here, so any successful trial
// beats it.
constexpr float kLargestError = std::numeric_limits<float>::max();
constexpr float kRejectError = 15.0f;
// Marks a lost corner in collectedGrid; real errors are absolute values, so a negative value
// cannot be mistaken for one.
constexpr float kLostError = -999.0f;
// Positions of the 7 x 5 grid that manual alignment never asks for.
constexpr int32_t kManualUnaskedPositions = 26;

// One aspect trial: the grid is restored first because the previous build and evaluation may have
// changed it. The aspect set here is not written to any record.
float Trial(AlignmentContext& ctx, const CornerGrid& savedGrid, float width, float height) {
    ctx.state.workGrid = savedGrid;
    ctx.aspect.SetDisplayAspect(width, height);
    BuildAndEvaluate(ctx);
    return TrialError(GetAccuracy(ctx.record));
}

}  // namespace

AccuracyRecord GetAccuracy(const AlignmentRecord& record) {
    return {record.grade,          record.maxError.x,  record.maxError.y, record.averageError.x,
            record.averageError.y, record.lostCorners, record.badCorners};
}

void SetAccuracy(AlignmentRecord& record, const AccuracyRecord& accuracy) {
    record.grade = accuracy.grade;
    record.maxError = {accuracy.maxErrorX, accuracy.maxErrorY};
    record.averageError = {accuracy.meanErrorX, accuracy.meanErrorY};
    record.lostCorners = accuracy.lostCorners;
    record.badCorners = accuracy.badCorners;
}

// Both axes must pass the same bound; for example, means of 5 and 7 grade Coarse.
int32_t GradeForMeanError(float meanX, float meanY) {
    if (meanX <= 6.0f && meanY <= 6.0f) {
        return kGradeGood;
    }
    if (meanX <= 15.0f && meanY <= 15.0f) {
        return kGradeCoarse;
    }
    return kGradeBad;
}

AccuracyRecord WithBorderError(AccuracyRecord accuracy, float borderError) {
    // The negated comparison also lets NaN through unchanged, along with any negative distance.
    if (!(borderError >= 0.0f) || accuracy.grade == kGradeFailed) {
        return accuracy;
    }
    // A distance of d split evenly over the axes is d / sqrt(2) on each.
    const float perAxis = borderError / std::sqrt(2.0f);
    // Example: a border error of 10 gives about 7.07 per axis, so means of 4 and 5 both become
    // 7.07.
    accuracy.meanErrorX = std::max(accuracy.meanErrorX, perAxis);
    accuracy.meanErrorY = std::max(accuracy.meanErrorY, perAxis);
    accuracy.maxErrorX = std::max(accuracy.maxErrorX, perAxis);
    accuracy.maxErrorY = std::max(accuracy.maxErrorY, perAxis);
    // std::min keeps the worse grade; this relies on better grades being higher, as the >=
    // kGradeCoarse test in Finish does.
    accuracy.grade = std::min(accuracy.grade, GradeForMeanError(accuracy.meanErrorX, accuracy.meanErrorY));
    return accuracy;
}

float TrialError(const AccuracyRecord& accuracy) {
    if (accuracy.grade == kGradeFailed) {
        return kLargestError;
    }
    // Example: means of 3 and 4 give 5.
    return std::sqrt(accuracy.meanErrorX * accuracy.meanErrorX + accuracy.meanErrorY * accuracy.meanErrorY);
}

cv::Point2f CameraToScreen(const CameraModel& model, float aspectFactor, cv::Point2f camera) {
    // A zero factor counts as 1, which avoids a division by zero; dividing x by the factor undoes
    // the aspect stretch.
    const float factor = aspectFactor == 0.0f ? 1.0f : aspectFactor;
    cv::Point2f p = model.CameraToPlane(camera);
    p.x = p.x / factor;
    return p;
}

void EvaluateAccuracy(AlignmentContext& ctx) {
    const float factor = ctx.aspect.EffectiveFactor();
    EvaluateAccuracyWith(ctx, [&ctx, factor](int32_t, cv::Point2f camera) {
        return CameraToScreen(ctx.model, factor, camera);
    });
}

void EvaluateAccuracyWith(AlignmentContext& ctx, const CornerScreenFn& screenOf) {
    AlignmentState& st = ctx.state;
    AccuracyRecord acc{};
    const float factor = ctx.aspect.EffectiveFactor();
    // The principal point mapped to the screen; it is the centre that the distance weighting
    // measures from.
    const cv::Point2f ref = CameraToScreen(ctx.model, factor, ctx.model.PrincipalPoint());
    const int32_t columns = ctx.pattern.Columns();
    const int32_t rows = ctx.pattern.Rows();
    float sumX = 0.0f;
    float sumY = 0.0f;
    int32_t n = 0;
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t index = i + j * columns;
            // Slots beyond kMaxBoardPoints are skipped and count as neither lost nor bad.
            if (index >= kMaxBoardPoints) {
                continue;
            }
            const auto slot = static_cast<std::size_t>(index);
            cv::Point2f& p = st.workGrid.points[slot];
            cv::Point2f& e = st.collectedGrid.points[slot];
            if (IsValidPoint(p)) {
                const cv::Point node = ctx.pattern.NodePosition(i + 1, j + 1);
                const cv::Point2f m = screenOf(index, p);
                e = {std::fabs(static_cast<float>(node.x) - m.x), std::fabs(static_cast<float>(node.y) - m.y)};
                if (st.searchMode != 0) {
                    // Corners far from where the camera looks carry the lens error; the
                    // weighting lets a pass favour or discount them.
                    const float dx = static_cast<float>(node.x) - ref.x;
                    const float dy = static_cast<float>(node.y) - ref.y;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    // The weight is the fourth root of the distance from ref: d = 16 gives w = 2,
                    // and anything within 1 pixel gives 1. errorWeighting values other than 1 and
                    // 2 leave e unweighted.
                    const float w = d > 1.0f ? std::sqrt(std::sqrt(d)) : 1.0f;
                    if (st.errorWeighting == 1) {
                        e = e * w;
                    } else if (st.errorWeighting == 2) {
                        e = {e.x / w, e.y / w};
                    }
                }
                if (e.x > acc.maxErrorX) {
                    acc.maxErrorX = e.x;
                }
                if (e.y > acc.maxErrorY) {
                    acc.maxErrorY = e.y;
                }
                sumX += e.x;
                sumY += e.y;
                // A rejected corner is negated in workGrid and counted bad, but it still enters n
                // and both sums.
                if (st.searchMode == 0 && (e.x > kRejectError || e.y > kRejectError)) {
                    p = -p;
                    ++acc.badCorners;
                }
                ++n;
            } else if (IsEmptyPoint(p)) {
                ++acc.lostCorners;
                e = {kLostError, kLostError};
            } else {
                // Any point that is neither valid nor empty counts bad without entering the means.
                ++acc.badCorners;
            }
        }
    }
    if (st.manualAlignment != 0) {
        // Assumes those fixed positions are among the corners just counted as lost.
        acc.lostCorners -= kManualUnaskedPositions;
    }
    st.collectedGrid.count = n;
    acc.grade = kGradeBad;
    // With no valid corner, the errors become -1 and the grade Failed, which TrialError turns into
    // kLargestError.
    if (n == 0) {
        acc.maxErrorX = acc.maxErrorY = -1.0f;
        acc.meanErrorX = acc.meanErrorY = -1.0f;
        acc.grade = kGradeFailed;
    } else {
        acc.meanErrorX = sumX / static_cast<float>(n);
        acc.meanErrorY = sumY / static_cast<float>(n);
        acc.grade = GradeForMeanError(acc.meanErrorX, acc.meanErrorY);
        if (st.searchMode != 0) {
            // During a search the grade is forced to Good so no build stops on its grade; the
            // trials are compared by TrialError instead.
            acc.grade = kGradeGood;
        }
    }
    SetAccuracy(ctx.record, acc);
}

void ApplyDisplayAspect(AlignmentContext& ctx, float width, float height) {
    ctx.record.displayAspect = {width, height};
    ctx.aspect.SetDisplayAspect(width, height);
    ctx.aspectRecord.width = width;
    ctx.aspectRecord.height = height;
}

void SearchDisplayAspect(AlignmentContext& ctx) {
    // A portrait desktop swaps each candidate's width and height.
    const bool portrait = ctx.aspect.desktopWidth < ctx.aspect.desktopHeight;
    // The alignment record is not written here: in the middle of a search it carries the
    // search's forced grade, and an alignment that then fails would leave it on disk. A finished
    // alignment saves the aspect with everything else.
    if (ctx.aspectRecord.autoDetect == 0) {
        ApplyDisplayAspect(ctx, ctx.aspectRecord.width, ctx.aspectRecord.height);
        return;
    }
    // With too few corners to build a model, the desktop's own pixel size is used as the aspect.
    if (ctx.state.workGrid.count < ctx.state.minCorners) {
        ApplyDisplayAspect(ctx, static_cast<float>(ctx.aspect.desktopWidth),
                           static_cast<float>(ctx.aspect.desktopHeight));
        return;
    }
    // The grid and accuracy are put back after the trials. searchStart sets the pose the builds
    // start from, and its destructor restores the previous one on return.
    const CornerGrid savedGrid = ctx.state.workGrid;
    const AccuracyRecord savedAccuracy = GetAccuracy(ctx.record);
    const SearchStart searchStart(ctx);
    float best = kLargestError;
    // If no trial beats kLargestError, the current aspect is kept.
    float bestWidth = ctx.record.displayAspect.x;
    float bestHeight = ctx.record.displayAspect.y;

    for (const AspectCandidate& candidate : kAspectCandidates) {
        const float w = portrait ? candidate.height : candidate.width;
        const float h = portrait ? candidate.width : candidate.height;
        const float error = Trial(ctx, savedGrid, w, h);
        if (error < best) {
            best = error;
            bestWidth = w;
            bestHeight = h;
        }
    }
    // Five passes refine the height with steps of 0.1 down to 0.00001 and ±9 steps around the
    // best, keeping the width fixed. For 16:9 the first pass tries heights from 8.1 to 9.9.
    float step = 0.1f;
    for (int pass = 0; pass < 5; ++pass) {
        const float base = bestHeight;
        for (int k = -9; k <= 9; ++k) {
            const float h = static_cast<float>(k) * step + base;
            const float error = Trial(ctx, savedGrid, bestWidth, h);
            if (error < best) {
                best = error;
                bestHeight = h;
            }
        }
        step = step * 0.1f;
    }
    ctx.state.workGrid = savedGrid;
    SetAccuracy(ctx.record, savedAccuracy);
    ApplyDisplayAspect(ctx, bestWidth, bestHeight);
    // Only the display-aspect record is written here.
    ctx.files.WriteDisplayAspect(ctx.aspectRecord);
}

CoverageCheck CheckCoverage(const CameraModel& model, const DisplayAspectState& aspect) {
    CoverageCheck check;
    const float factor = aspect.EffectiveFactor();
    const std::array<cv::Point, 16> border =
        ScreenBorderPoints(model, aspect.desktopWidth, aspect.desktopHeight, factor, 0);
    const int32_t w = aspect.cameraWidth;
    const int32_t h = aspect.cameraHeight;
    bool covered = true;
    for (const cv::Point& p : border) {
        // Every projected screen-border point must land in the camera frame grown by one pixel;
        // otherwise the frame is mapped onto the screen below.
        if (!IsInsideCoverageFrame(p, w, h)) {
            covered = false;
            break;
        }
    }
    if (covered) {
        return check;
    }
    const int32_t hw = w / 2;
    const int32_t hh = h / 2;
    // Five points per side, corners included, clockwise from the top-left. For 640 x 480: hw =
    // 320, hw / 2 = 160 and (w + hw) / 2 = 480.
    const std::array<cv::Point, 16> frame{{{0, 0},
                                           {hw / 2, 0},
                                           {hw, 0},
                                           {(w + hw) / 2, 0},
                                           {w, 0},
                                           {w, hh / 2},
                                           {w, hh},
                                           {w, (h + hh) / 2},
                                           {w, h},
                                           {(w + hw) / 2, h},
                                           {hw, h},
                                           {hw / 2, h},
                                           {0, h},
                                           {0, (h + hh) / 2},
                                           {0, hh},
                                           {0, hh / 2}}};
    for (std::size_t k = 0; k < frame.size(); ++k) {
        const cv::Point2f s = CameraToScreen(
            model, factor, {static_cast<float>(frame[k].x), static_cast<float>(frame[k].y)});
        // Screen coordinates are kept as integers in the polygon.
        check.polygon[k] = cv::Point(TruncateToInt32(s.x), TruncateToInt32(s.y));
    }
    check.result = 1;
    return check;
}

}  // namespace zp
