// The corner finder on a whole 7 x 5 board at 320 x 240, as the alignment sees it.
#include <benchmark/benchmark.h>

#include "board_render.h"
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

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

// The whole board the sweep looks for on every frame, found by our finder and by OpenCV's two
// finders on the same picture; main prints the ratios.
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

// OpenCV's classic finder with the sub-pixel refinement it is normally followed by.
void FinderOpenCv(benchmark::State& state) {
    const test::RenderedBoard board = SweepBoard();
    std::vector<cv::Point2f> corners;
    bool found = false;
    for (auto _ : state) {
        found = cv::findChessboardCorners(board.image, cv::Size(7, 5), corners,
                                          cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
        if (found) {
            cv::cornerSubPix(board.image, corners, cv::Size(5, 5), cv::Size(-1, -1),
                             cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.01));
        }
        benchmark::DoNotOptimize(corners.data());
    }
    if (!found || corners.size() != 35) {
        state.SkipWithError("OpenCV did not find the board whole");
    }
}
BENCHMARK(FinderOpenCv)->Unit(benchmark::kMicrosecond);

// OpenCV's sector-based finder, which refines on its own.
void FinderOpenCvSB(benchmark::State& state) {
    const test::RenderedBoard board = SweepBoard();
    std::vector<cv::Point2f> corners;
    bool found = false;
    for (auto _ : state) {
        found = cv::findChessboardCornersSB(board.image, cv::Size(7, 5), corners);
        benchmark::DoNotOptimize(corners.data());
    }
    if (!found || corners.size() != 35) {
        state.SkipWithError("OpenCV's SB finder did not find the board whole");
    }
}
BENCHMARK(FinderOpenCvSB)->Unit(benchmark::kMicrosecond);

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
