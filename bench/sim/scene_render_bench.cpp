// Cost of one simulated frame: the whole frame as the streaming thread renders it, and its
// parts (radiance, sensor response, pen spot).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <opencv2/imgproc.hpp>

#include "sim/scenario_reader.h"
#include "sim/scene_renderer.h"

namespace zp::sim {
namespace {

Scenario Load(const std::string& name) {
    // The path is built from ZP_BENCH_SOURCE_DIR. A scenario that fails to load prints its error
    // and aborts, so no benchmark runs without one.
    ScenarioResult r = LoadScenarioFile(std::string(ZP_BENCH_SOURCE_DIR) + "/sim/scenarios/" + name + ".json");
    if (!r.ok) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), r.error.c_str());
        std::abort();
    }
    return r.scenario;
}

// A busy desktop picture: a chessboard over grey, as alignment shows it.
cv::Mat BoardPicture(cv::Size size) {
    cv::Mat picture(size, CV_8UC3, cv::Scalar(128, 128, 128));
    // Nine cells span the width, so 1024 gives 113-pixel cells. The cell at the origin is white
    // because (0 + 0) % 2 is 0, and cells at the edges are clipped by the picture.
    const int cell = size.width / 9;
    for (int y = 0; y * cell < size.height; ++y) {
        for (int x = 0; x * cell < size.width; ++x) {
            if ((x + y) % 2 == 0) {
                cv::rectangle(picture, cv::Rect(x * cell, y * cell, cell, cell), cv::Scalar(255, 255, 255),
                              cv::FILLED);
            }
        }
    }
    return picture;
}

// Indexed by range(0) of BM_Frame.
const char* kScenarios[] = {"default", "wide_1080p"};

// range(0): scenario; range(1): 1 keeps the sampled screen between frames, 0 samples it on
// every frame as the renderer used to; range(2): frame width (320 x 240 or 640 x 480, the
// simulated sensor's first format).
void BM_Frame(benchmark::State& state) {
    const Scenario s = Load(kScenarios[state.range(0)]);
    SceneRenderer renderer(s);
    renderer.SetRadianceCache(state.range(1) != 0);
    const int width = static_cast<int>(state.range(2));
    // The height is three quarters of the width: 320 gives 240 and 640 gives 480.
    renderer.SetFrameSize({width, width * 3 / 4});
    renderer.SetScreen(BoardPicture(renderer.DesktopSize()));
    renderer.Prepare();
    uint64_t n = 0;
    for (auto _ : state) {
        FrameTruth truth;
        // Frame n is stamped n / 30 seconds, a 30 frames-per-second clock.
        cv::Mat frame = renderer.Render(n, static_cast<double>(n) / 30.0, s.device.controls, &truth);
        benchmark::DoNotOptimize(frame.data);
        ++n;
    }
    state.SetLabel(std::string(kScenarios[state.range(0)]) + (state.range(1) != 0 ? ", kept, " : ", resampled, ") +
                   std::to_string(width) + " wide");
}
// Two scenarios, two cache settings and two widths give eight runs.
BENCHMARK(BM_Frame)->ArgsProduct({{0, 1}, {0, 1}, {320, 640}})->Unit(benchmark::kMillisecond);

void BM_Radiance(benchmark::State& state) {
    const Scenario s = Load("default");
    SceneRenderer renderer(s);
    // The argument switches the radiance cache off (0) or on (1).
    renderer.SetRadianceCache(state.range(0) != 0);
    renderer.SetScreen(BoardPicture(renderer.DesktopSize()));
    renderer.Prepare();
    double t = 0.0;
    for (auto _ : state) {
        cv::Mat radiance = renderer.RenderRadiance(t);
        benchmark::DoNotOptimize(radiance.data);
        // Time advances one 1/30 s frame per iteration.
        t += 1.0 / 30.0;
    }
}
BENCHMARK(BM_Radiance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Response(benchmark::State& state) {
    const Scenario s = Load("default");
    SceneRenderer renderer(s);
    renderer.SetScreen(BoardPicture(renderer.DesktopSize()));
    // The radiance and the pen layer are built once, so the loop times ApplyResponse alone, with
    // the frame index changing on every call.
    const cv::Mat radiance = renderer.RenderRadiance(1.0);
    const cv::Mat pen = renderer.PenLayer({160.3, 120.7});
    uint64_t n = 0;
    for (auto _ : state) {
        cv::Mat frame = ApplyResponse(radiance, pen, s.response, s.noise, s.device.controls, n++);
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(BM_Response)->Unit(benchmark::kMillisecond);

void BM_PenLayer(benchmark::State& state) {
    const Scenario s = Load("default");
    SceneRenderer renderer(s);
    double x = 100.0;
    for (auto _ : state) {
        cv::Mat layer = renderer.PenLayer({x, 120.25});
        benchmark::DoNotOptimize(layer.data);
        // The pen moves 0.01 px each iteration, so every layer is drawn at a new sub-pixel
        // position.
        x += 0.01;
    }
}
BENCHMARK(BM_PenLayer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zp::sim

BENCHMARK_MAIN();
