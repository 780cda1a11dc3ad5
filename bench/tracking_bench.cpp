// Time of one tracking frame against the floor of touching the frame's bytes once.
#include <benchmark/benchmark.h>

#include "pen_fixture.h"
#include "vision/extract_channel.h"
#include "workflows/tracking.h"

namespace {

using zp::test::PenFixture;

void Prepare(PenFixture& f, bool withSpot) {
    f.frame.trackingRoi = {32, 24, 256, 192};
    f.host.modes.ResetToTracking();
    zp::StartTracking(f.ctx, f.st);
    f.FlatThreshold(60);
    f.Paint(20);
    if (withSpot) f.Spot({150, 110, 9, 9}, 250);
    // Four light references, so the light test runs every 101st frame as in use.
    std::array<cv::Point, 16> border{};
    border[0] = {40, 30};
    border[4] = {270, 30};
    border[12] = {40, 200};
    border[8] = {270, 200};
    zp::PlaceLightReferences(f.st.tracking.light, border, f.st.tracking.searchBounds, 50, 100);
}

void BM_TrackFrameWithSpot(benchmark::State& state) {
    PenFixture f;
    Prepare(f, true);
    for (auto _ : state) benchmark::DoNotOptimize(zp::TrackFrame(f.ctx, f.st));
}
BENCHMARK(BM_TrackFrameWithSpot);

void BM_TrackFrameWithoutSpot(benchmark::State& state) {
    PenFixture f;
    Prepare(f, false);
    for (auto _ : state) benchmark::DoNotOptimize(zp::TrackFrame(f.ctx, f.st));
}
BENCHMARK(BM_TrackFrameWithoutSpot);

// The floor: the tracking channel copied once out of the frame over the same region.
void BM_MemoryFloorChannelCopy(benchmark::State& state) {
    PenFixture f;
    Prepare(f, true);
    for (auto _ : state) {
        zp::ExtractChannel(f.frame.colour, f.frame.work, zp::kChannelRed, f.frame.trackingRoi);
        benchmark::DoNotOptimize(f.frame.work.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemoryFloorChannelCopy);

}  // namespace

BENCHMARK_MAIN();
