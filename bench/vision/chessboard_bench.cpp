// The corner finder on a whole 7 x 5 board at 320 x 240, as the alignment sees it.
#include <benchmark/benchmark.h>

#include "board_render.h"
#include "chessboard_finder_before.h"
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

// The whole board the sweep looks for on every frame, found by today's finder and by the one
// before it checked every corner on the picture; main prints the ratio.
test::RenderedBoard SweepBoard() {
    test::BoardScene scene;
    scene.rotation = 0.05f;
    scene.tiltX = 0.2f;
    scene.blurSigma = 0.8f;
    scene.noiseSigma = 3.f;
    return test::RenderBoard(scene);
}

void FinderNow(benchmark::State& state) {
    const test::RenderedBoard board = SweepBoard();
    std::vector<cv::Point2f> corners;
    for (auto _ : state) {
        corners = FindChessboardCorners(board.image, 7, 5);
        benchmark::DoNotOptimize(corners.data());
    }
    if (corners.size() != 35) {
        state.SkipWithError("the board was not found whole");
    }
}
BENCHMARK(FinderNow)->Unit(benchmark::kMicrosecond);

void FinderBefore(benchmark::State& state) {
    const test::RenderedBoard board = SweepBoard();
    std::vector<cv::Point2f> corners;
    for (auto _ : state) {
        corners = before::FindChessboardCorners(board.image, 7, 5);
        benchmark::DoNotOptimize(corners.data());
    }
    if (corners.size() != 35) {
        state.SkipWithError("the board was not found whole");
    }
}
BENCHMARK(FinderBefore)->Unit(benchmark::kMicrosecond);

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
