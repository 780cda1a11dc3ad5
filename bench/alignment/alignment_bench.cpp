// ComputeAlignment runs inside one frame callback and holds frame delivery while it searches;
// CameraToPlane runs once per tracked frame.
#include <benchmark/benchmark.h>

#include "tests/workflows/alignment_fixture.h"
#include "workflows/accuracy.h"

namespace zp {
namespace {

// Builds five copies of the sensor lens with fx and fy scaled from 0.85 to 1.2. The true lens, at
// scale 1.0, is the third entry.
std::vector<LensModel> FiveLenses() {
    const LensModel truth = test::SensorLens();
    std::vector<LensModel> table;
    for (float scale : {0.85f, 0.95f, 1.0f, 1.05f, 1.2f}) {
        LensModel lens = truth;
        lens.fx *= scale;
        lens.fy *= scale;
        table.push_back(lens);
    }
    return table;
}

void BM_ComputeAlignment(benchmark::State& state) {
    const cv::Size desktop(1024, 768);
    test::AlignmentWorld world(desktop, FiveLenses());
    // The argument, 0 or 3 in the registration, sets reserve3.
    world.reserve3 = static_cast<int32_t>(state.range(0));
    world.SeeCorners(test::ObliqueCamera(test::SensorLens(), desktop), 1.0, 0.3);
    // The corners are seen once, then restored before every iteration so each run of
    // ComputeAlignment starts from the same grid.
    const CornerGrid seen = world.state.workGrid;
    for (auto _ : state) {
        world.state.workGrid = seen;
        AlignmentContext ctx = world.Context();
        benchmark::DoNotOptimize(ComputeAlignment(ctx));
    }
    state.counters["grade"] = world.record.grade;
}
BENCHMARK(BM_ComputeAlignment)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_CameraToPlane(benchmark::State& state) {
    const test::Scene scene = test::ObliqueCamera(test::SensorLens(), {1024, 768});
    CameraModel model;
    model.SetLens(scene.lens);
    model.SetPose(test::ToPose(scene));
    std::vector<cv::Point2f> points;
    // Builds 11 rows (y 20 to 220) by 15 columns (x 20 to 300), 165 points in all, each with a
    // fractional offset.
    for (int y = 20; y < 240; y += 20) {
        for (int x = 20; x < 320; x += 20) {
            points.emplace_back(static_cast<float>(x) + 0.37f, static_cast<float>(y) + 0.61f);
        }
    }
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.CameraToPlane(points[k]));
        // Cycles through the points, wrapping back to 0 after the 165th.
        k = (k + 1) % points.size();
    }
}
BENCHMARK(BM_CameraToPlane);

}  // namespace
}  // namespace zp

BENCHMARK_MAIN();
