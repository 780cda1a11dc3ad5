#include "workflows/lens_refinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "settings/lens_table.h"
#include "workflows/accuracy.h"
#include "workflows/border_error.h"

namespace zp {
namespace {

constexpr int kLensParams = 6;  // fx, fy, cx, cy, k1, k2
constexpr int kParams = kLensParams + 8;  // and the screen-to-camera homography, its last entry 1
constexpr int kMostIterations = 60;
// Corner noise in camera pixels the prior is weighed against.
constexpr double kCornerNoise = 0.2;
// Beyond the corners a fit saw, the refined lens's mean must fall below this share of the table
// lens's to replace it.
constexpr double kBeyondMargin = 0.9;

using Params = std::array<double, kParams>;

// How far each lens value may move from its table entry before the prior costs as much as one
// corner's noise: focal lengths by a sixth, the principal point by a dozen pixels, k1 and k2
// by what separates the lenses of a table.
std::array<double, kLensParams> PriorSpread(const LensModel& start) {
    return {0.15 * std::fabs(start.fx), 0.15 * std::fabs(start.fy), 12.0, 12.0, 0.15, 0.1};
}

struct Problem {
    std::vector<cv::Point2d> screen;  // screen pixels, centred and scaled to about unit spread
    std::vector<cv::Point2d> camera;  // where the corners were seen
    Params start{};
    std::array<double, kLensParams> spread{};
    double p1 = 0.0;
    double p2 = 0.0;
};

cv::Point2d Project(const Problem& pb, const Params& th, cv::Point2d s) {
    const double* g = th.data() + kLensParams;
    const double w = g[6] * s.x + g[7] * s.y + 1.0;
    const double x = (g[0] * s.x + g[1] * s.y + g[2]) / w;
    const double y = (g[3] * s.x + g[4] * s.y + g[5]) / w;
    const double r2 = x * x + y * y;
    const double radial = 1.0 + th[4] * r2 + th[5] * r2 * r2;
    const double dx = x * radial + 2.0 * pb.p1 * x * y + pb.p2 * (r2 + 2.0 * x * x);
    const double dy = y * radial + pb.p1 * (r2 + 2.0 * y * y) + 2.0 * pb.p2 * x * y;
    return {th[0] * dx + th[2], th[1] * dy + th[3]};
}

// Camera-pixel errors of every pair, then the prior's terms in the same units.
void Residuals(const Problem& pb, const Params& th, std::vector<double>& r) {
    const std::size_t n = pb.screen.size();
    r.resize(2 * n + kLensParams);
    for (std::size_t k = 0; k < n; ++k) {
        const cv::Point2d p = Project(pb, th, pb.screen[k]);
        r[2 * k] = p.x - pb.camera[k].x;
        r[2 * k + 1] = p.y - pb.camera[k].y;
    }
    for (int i = 0; i < kLensParams; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        r[2 * n + slot] = kCornerNoise * (th[slot] - pb.start[slot]) / pb.spread[slot];
    }
}

double Cost(const std::vector<double>& r) {
    double sum = 0.0;
    for (const double v : r) {
        sum += v * v;
    }
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
}

// Levenberg-Marquardt with central-difference derivatives; 14 unknowns and at most 70 pairs
// keep every step small. False when no finite start could be evaluated.
bool Minimise(const Problem& pb, Params& th) {
    std::vector<double> r;
    Residuals(pb, th, r);
    double cost = Cost(r);
    if (!std::isfinite(cost)) {
        return false;
    }
    const int m = static_cast<int>(r.size());
    cv::Mat jac(m, kParams, CV_64F);
    std::vector<double> plus;
    std::vector<double> minus;
    double lambda = 1e-3;
    for (int iteration = 0; iteration < kMostIterations; ++iteration) {
        for (int j = 0; j < kParams; ++j) {
            const auto slot = static_cast<std::size_t>(j);
            const double h = 1e-6 * std::max(1.0, std::fabs(th[slot]));
            Params a = th;
            Params b = th;
            a[slot] += h;
            b[slot] -= h;
            Residuals(pb, a, plus);
            Residuals(pb, b, minus);
            for (int i = 0; i < m; ++i) {
                const auto row = static_cast<std::size_t>(i);
                jac.at<double>(i, j) = (plus[row] - minus[row]) / (2.0 * h);
            }
        }
        const cv::Mat res(m, 1, CV_64F, r.data());
        const cv::Mat normal = jac.t() * jac;
        const cv::Mat gradient = jac.t() * res;
        bool improved = false;
        while (lambda < 1e10) {
            cv::Mat damped = normal.clone();
            for (int j = 0; j < kParams; ++j) {
                damped.at<double>(j, j) += lambda * std::max(normal.at<double>(j, j), 1e-12);
            }
            cv::Mat step;
            if (!cv::solve(damped, -gradient, step, cv::DECOMP_CHOLESKY)) {
                lambda *= 10.0;
                continue;
            }
            Params trial = th;
            for (int j = 0; j < kParams; ++j) {
                trial[static_cast<std::size_t>(j)] += step.at<double>(j);
            }
            std::vector<double> trialResiduals;
            Residuals(pb, trial, trialResiduals);
            const double trialCost = Cost(trialResiduals);
            if (trialCost < cost) {
                const bool converged = cost - trialCost < 1e-12 * (1.0 + cost);
                th = trial;
                r.swap(trialResiduals);
                cost = trialCost;
                lambda = std::max(lambda / 3.0, 1e-12);
                improved = !converged;
                break;
            }
            lambda *= 4.0;
        }
        if (!improved) {
            break;
        }
    }
    return true;
}

// Screen pixels centred on the pairs and scaled to about unit spread, which keeps the homography's
// entries of one size.
struct ScreenFrame {
    cv::Point2d centre{0.0, 0.0};
    double scale = 1.0;
};

ScreenFrame FrameOf(const PointSet& pairs, int32_t n) {
    ScreenFrame f;
    for (int32_t k = 0; k < n; ++k) {
        const cv::Point3f& s = pairs.plane[static_cast<std::size_t>(k)];
        f.centre += cv::Point2d(s.x, s.y);
    }
    f.centre *= 1.0 / n;
    double spread = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        const cv::Point3f& s = pairs.plane[static_cast<std::size_t>(k)];
        spread += std::hypot(s.x - f.centre.x, s.y - f.centre.y);
    }
    f.scale = spread > 0.0 ? spread / n : 1.0;
    return f;
}

Problem MakeProblem(const LensModel& start, const PointSet& pairs, int32_t n, const ScreenFrame& frame) {
    Problem pb;
    pb.p1 = start.p1;
    pb.p2 = start.p2;
    pb.spread = PriorSpread(start);
    pb.start = {start.fx, start.fy, start.cx, start.cy, start.k1, start.k2};
    for (int32_t k = 0; k < n; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const cv::Point3f& s = pairs.plane[slot];
        pb.screen.emplace_back((s.x - frame.centre.x) / frame.scale, (s.y - frame.centre.y) / frame.scale);
        pb.camera.emplace_back(pairs.camera[slot].x, pairs.camera[slot].y);
    }
    return pb;
}

// The table lens and the homography to the corners it undistorts: where the search starts.
bool StartingPoint(const LensModel& start, const Problem& pb, Params& th) {
    CameraModel tableLens;
    tableLens.SetLens(start);
    std::vector<cv::Point2d> ideal;
    for (const cv::Point2d& c : pb.camera) {
        const cv::Point2f q = tableLens.UndistortPixel(cv::Point2f(static_cast<float>(c.x), static_cast<float>(c.y)));
        ideal.emplace_back((q.x - start.cx) / start.fx, (q.y - start.cy) / start.fy);
    }
    cv::Mat h;
    try {
        h = cv::findHomography(pb.screen, ideal, 0);
    } catch (const cv::Exception&) {
        return false;
    }
    if (h.empty() || std::fabs(h.at<double>(2, 2)) < 1e-12) {
        return false;
    }
    h /= h.at<double>(2, 2);
    std::copy(pb.start.begin(), pb.start.end(), th.begin());
    for (int i = 0; i < 8; ++i) {
        th[static_cast<std::size_t>(kLensParams + i)] = h.at<double>(i / 3, i % 3);
    }
    return true;
}

// The lens of a solution, or `start` when the solution is not a usable lens.
LensModel LensOf(const LensModel& start, const Params& th) {
    LensModel refined = start;
    refined.fx = static_cast<float>(th[0]);
    refined.fy = static_cast<float>(th[1]);
    refined.cx = static_cast<float>(th[2]);
    refined.cy = static_cast<float>(th[3]);
    refined.k1 = static_cast<float>(th[4]);
    refined.k2 = static_cast<float>(th[5]);
    const bool finite = std::isfinite(refined.fx) && std::isfinite(refined.fy) && std::isfinite(refined.cx) &&
                        std::isfinite(refined.cy) && std::isfinite(refined.k1) && std::isfinite(refined.k2);
    return finite && IsUsableLens(refined) ? refined : start;
}

// Refines over all pairs; `solution` keeps the parameters so that fits on fewer pairs can
// start from them. False when nothing could be fitted.
bool RefineAll(const LensModel& start, const PointSet& pairs, int32_t n, const ScreenFrame& frame, Params& solution) {
    const Problem pb = MakeProblem(start, pairs, n, frame);
    return StartingPoint(start, pb, solution) && Minimise(pb, solution);
}

// Mean screen errors at the board's outer lines, each mapped by a lens and mapping fitted
// without that line: the refined lens with either mapping, the table's choice as it stands.
struct BeyondError {
    std::array<double, 2> refined{};  // posed, plane; infinite when a fit failed
    double table = 0.0;
    bool valid = false;
};

// What a lens does beyond the corners it was fitted to, which the pointer needs at the screen's
// edges: leaving out one corner at a time cannot tell it, as the corners around it still hold
// the fit in place.
BeyondError ErrorBeyond(const MappingChoice& tableChoice, const PointSet& pairs, int32_t n, const ScreenFrame& frame,
                        const Params& all, float factor) {
    BeyondError e;
    int32_t points = 0;
    for (const std::vector<int32_t>& line : OuterLines(pairs, n)) {
        if (line.size() < 2 || n - static_cast<int32_t>(line.size()) < kFewestRefinementPairs) {
            return e;
        }
        PointSet rest;
        PointSet off;
        SplitOff(pairs, n, line, rest, off);
        Params th = all;
        if (!Minimise(MakeProblem(tableChoice.lens, rest, rest.count, frame), th)) {
            return e;
        }
        const LensModel lens = LensOf(tableChoice.lens, th);
        e.refined[0] += ScreenDistanceSum(lens, MappingKind::Posed, rest, off, factor);
        e.refined[1] += ScreenDistanceSum(lens, MappingKind::Plane, rest, off, factor);
        e.table += ScreenDistanceSum(tableChoice.lens, tableChoice.kind, rest, off, factor);
        points += off.count;
    }
    e.refined[0] /= points;
    e.refined[1] /= points;
    e.table /= points;
    e.valid = points > 0 && std::isfinite(e.table);
    return e;
}

// Whether the refined lens with `kind` holds clearly better than the table's choice beyond the
// corners.
bool ClearlyBetterBeyond(const BeyondError& e, std::size_t kind) {
    return e.valid && e.refined[kind] < kBeyondMargin * e.table;
}

}  // namespace

LensModel AsStoredLens(const LensModel& lens) {
    LensTable table;
    table.count = 1;
    table.entries[0] = ToLensRecord(lens);
    LensTable back;
    ParseLensTable(FormatLensTable(table), back);
    LensModel stored = ToLensModel(back.entries[0]);
    stored.spare = lens.spare;
    return stored;
}

RefinedChoice RefineChosenLens(const MappingChoice& tableChoice, const PointSet& screenPairs, float aspectFactor,
                               int32_t boardCorners) {
    RefinedChoice out;
    const int32_t n = std::clamp(screenPairs.count, 0, kMaxBoardPoints);
    if (n < kFewestRefinementPairs || n < boardCorners || tableChoice.error.count == 0 ||
        !IsUsableLens(tableChoice.lens)) {
        return out;
    }
    constexpr std::array<MappingKind, 2> kKinds{MappingKind::Posed, MappingKind::Plane};
    std::array<HeldOutError, 2> held{};
    std::array<double, 2> sum{};
    std::array<bool, 2> usable{true, true};
    // Every fold starts where the fit on all pairs ended (the prior still pulls toward the table
    // lens), so each needs only a few steps.
    const ScreenFrame frame = FrameOf(screenPairs, n);
    Params all{};
    if (!RefineAll(tableChoice.lens, screenPairs, n, frame, all)) {
        return out;
    }
    // Beyond the corners first: four fits, where the held-out error takes one per pair.
    const BeyondError beyond = ErrorBeyond(tableChoice, screenPairs, n, frame, all, aspectFactor);
    if (!ClearlyBetterBeyond(beyond, 0) && !ClearlyBetterBeyond(beyond, 1)) {
        return out;
    }
    for (int32_t k = 0; k < n; ++k) {
        const PointSet train = WithoutPair(screenPairs, k);
        Params th = all;
        const Problem pb = MakeProblem(tableChoice.lens, train, n - 1, frame);
        const LensModel lens = Minimise(pb, th) ? LensOf(tableChoice.lens, th) : tableChoice.lens;
        const auto slot = static_cast<std::size_t>(k);
        for (std::size_t m = 0; m < kKinds.size(); ++m) {
            if (!usable[m]) {
                continue;
            }
            CameraModel fold;
            fold.SetLens(lens);
            if (!BuildMapping(fold, kKinds[m], train, aspectFactor)) {
                usable[m] = false;
                continue;
            }
            const cv::Point2f mapped = CameraToScreen(fold, aspectFactor, screenPairs.camera[slot]);
            const float d = std::hypot(mapped.x - screenPairs.plane[slot].x, mapped.y - screenPairs.plane[slot].y);
            if (!std::isfinite(d)) {
                usable[m] = false;
                continue;
            }
            held[m].mapped[slot] = mapped;
            sum[m] += d;
            held[m].max = std::max(held[m].max, d);
        }
    }
    for (std::size_t m = 0; m < kKinds.size(); ++m) {
        if (usable[m]) {
            held[m].count = n;
            held[m].mean = static_cast<float>(sum[m] / n);
        }
    }
    // As with the table lenses, the plane only when clearly better than the posed rectangle.
    int best = -1;
    if (held[1].count > 0 && held[1].Criterion() < kPlaneMargin * held[0].Criterion()) {
        best = 1;
    } else if (held[0].count > 0) {
        best = 0;
    } else if (held[1].count > 0) {
        best = 1;
    }
    if (best < 0) {
        return out;
    }
    const auto chosen = static_cast<std::size_t>(best);
    out.kind = kKinds[chosen];
    out.error = held[chosen];
    out.lens = AsStoredLens(LensOf(tableChoice.lens, all));
    out.better =
        ClearlyBetterBeyond(beyond, chosen) && held[chosen].Criterion() <= tableChoice.error.Criterion();
    return out;
}

}  // namespace zp
