// ComputeAlignment with the held-out choice of lens and mapping against the posed rectangle
// alone (the computation before it), both with 3 search passes and 5 lens records, on a
// projector square to the wall and on one tilted 12 degrees. The whole computation runs inside
// one frame callback: the goal is under 300 ms. Prints new / old.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "tests/workflows/alignment_fixture.h"
#include "tests/workflows/projected_scene.h"
#include "workflows/accuracy.h"

namespace zp {
namespace {

std::vector<LensModel> FiveLenses() {
    // The sensor lens is the fourth of the five records.
    return {test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f),
            test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f),
            test::MakeLens(440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f), test::SensorLens(),
            test::MakeLens(240.0f, 240.0f, 160.0f, 120.0f, -0.2f, 0.04f)};
}

void RunComputation(benchmark::State& state, int32_t (*compute)(AlignmentContext&)) {
    const cv::Size desktop(1024, 768);
    // range(0) is the projector tilt, 0 or 12 in the registrations.
    const double tilt = static_cast<double>(state.range(0));
    test::AlignmentWorld world(desktop, FiveLenses());
    world.reserve3 = 3;
    const test::ProjectorThrow projector(test::Projector{desktop, 1.6, tilt, 0.0, true});
    const test::Scene scene =
        test::CameraOnPicture(test::SensorLens(), projector.ToWall(test::DesktopGrid(desktop, 8, 6)));
    const std::vector<cv::Point2f> corners = test::Project(scene, projector.ToWall(world.CornerScreenPoints()));
    // A fixed seed of 3 gives every run the same corner noise, Gaussian with sigma 0.2 px.
    cv::RNG rng(3);
    CornerGrid seen{};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        seen.points[k] = corners[k] + cv::Point2f(static_cast<float>(rng.gaussian(0.2)), static_cast<float>(rng.gaussian(0.2)));
    }
    seen.count = static_cast<int32_t>(corners.size());
    for (auto _ : state) {
        // The corners and the display aspect are reset each iteration, so every call starts from
        // the same state.
        world.state.workGrid = seen;
        world.aspect.SetDisplayAspect(1024.0f, 768.0f);
        AlignmentContext ctx = world.Context();
        benchmark::DoNotOptimize(compute(ctx));
    }
    // Both counters are read from the state left by the last iteration; plane is 1 when the model
    // uses a plane mapping.
    state.counters["grade"] = world.record.grade;
    state.counters["plane"] = world.model.PlaneMapping() ? 1 : 0;
}

void BM_HeldOutChoice(benchmark::State& state) { RunComputation(state, ComputeAlignment); }
void BM_PosedAlone(benchmark::State& state) { RunComputation(state, ComputePosedAlignment); }
BENCHMARK(BM_HeldOutChoice)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosedAlone)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Records each successful iteration run's adjusted real time, in milliseconds and keyed by
    // benchmark name, then prints as usual.
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // This is the ratio of the two multipliers. A run timed in microseconds gives 1e3
                // / 1e6 = 0.001; runs registered in milliseconds, as here, give 1.
                const double toMs = benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
                times_[run.benchmark_name()] = run.GetAdjustedRealTime() * toMs;
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    void PrintRatios() const {
        for (const char* tilt : {"0", "12"}) {
            const auto held = times_.find(std::string("BM_HeldOutChoice/") + tilt);
            const auto posed = times_.find(std::string("BM_PosedAlone/") + tilt);
            // A tilt is skipped unless both benchmarks ran for it, for instance when a filter left
            // one out.
            if (held == times_.end() || posed == times_.end()) continue;
            // The ratio is held-out over posed, so 240 ms against 80 ms prints 3.00.
            std::printf("tilt %s: held-out choice %.1f ms, posed alone %.1f ms, ratio %.2f (goal: under 300 ms)\n",
                        tilt, held->second, posed->second, held->second / posed->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace zp

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the program with status 1 before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zp::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after all runs, so both times for each tilt are available.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
