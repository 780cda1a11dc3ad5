// The corner finder on a whole 7 x 5 board at 320 x 240, as the alignment sees it.
#include <benchmark/benchmark.h>

#include "board_render.h"
#include "vision/chessboard_finder.h"
#include "vision/frame_record.h"

namespace zp::bench {
namespace {

void FindChessboardWholeBoard(benchmark::State& state) {
    test::BoardScene scene;
    scene.rotation = 0.05f;
    scene.tiltX = 0.2f;
    scene.blurSigma = 0.8f;
    scene.noiseSigma = 3.f;
    const test::RenderedBoard board = test::RenderBoard(scene);
    FrameRecord record;
    record.work = board.image;
    CornerGrid grid;
    for (auto _ : state) {
        FindChessboard(record, 7, 5, grid);
        benchmark::DoNotOptimize(grid.points.data());
    }
    if (grid.count != 35) {
        state.SkipWithError("the board was not found whole");
    }
}
BENCHMARK(FindChessboardWholeBoard)->Unit(benchmark::kMicrosecond);

// The same with refinement, as the sweep does once it has all 35 corners.
void FindChessboardAndRefine(benchmark::State& state) {
    test::BoardScene scene;
    scene.rotation = 0.05f;
    scene.tiltX = 0.2f;
    scene.blurSigma = 0.8f;
    scene.noiseSigma = 3.f;
    const test::RenderedBoard board = test::RenderBoard(scene);
    FrameRecord record;
    record.work = board.image;
    CornerGrid grid;
    for (auto _ : state) {
        FindChessboard(record, 7, 5, grid);
        RefineCorners(record.work, grid);
        benchmark::DoNotOptimize(grid.points.data());
    }
}
BENCHMARK(FindChessboardAndRefine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zp::bench
