// Runs the vision benchmarks and prints the ratios the tracking chain is held to: at most 2 x
// the memory floor, at least 5 x faster than the OpenCV baseline; and the corner finder's time
// against OpenCV's two finders on the same board.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const double toNs = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
                times_[run.benchmark_name()] = {run.GetAdjustedRealTime() * toNs, run.GetAdjustedCPUTime() * toNs};
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void PrintRatios() const {
        PrintFinderRatio();
        const auto chain = times_.find("TrackingChain");
        const auto floor = times_.find("MemoryFloor");
        const auto baseline = times_.find("OpenCvBaseline");
        if (chain == times_.end() || floor == times_.end() || baseline == times_.end()) {
            return;
        }
        // Real time is what the frame thread waits; CPU time is steadier on a busy machine.
        const char* names[2] = {"real", "CPU"};
        for (int k = 0; k < 2; ++k) {
            const double c = chain->second[k];
            const double f = floor->second[k];
            const double b = baseline->second[k];
            std::printf("\n%s time: tracking chain %.0f ns, memory floor %.0f ns, OpenCV baseline %.0f ns\n",
                        names[k], c, f, b);
            std::printf("  chain / floor    = %.2f  (goal: at most 2)\n", c / f);
            std::printf("  baseline / chain = %.2f  (goal: at least 5)\n", b / c);
        }
    }

private:
    // The corner finder on a whole board against OpenCV's: it runs on every frame of the
    // alignment's sweep, so it must not cost more than the library's own finder would.
    void PrintFinderRatio() const {
        const auto ours = times_.find("FinderNow");
        const auto classic = times_.find("FinderOpenCv");
        const auto sector = times_.find("FinderOpenCvSB");
        if (ours == times_.end() || classic == times_.end() || sector == times_.end()) {
            return;
        }
        std::printf("\ncorner finder on a whole 320 x 240 board (CPU): ours %.0f us, OpenCV findChessboardCorners "
                    "+ cornerSubPix %.0f us, OpenCV findChessboardCornersSB %.0f us\n",
                    ours->second[1] / 1000.0, classic->second[1] / 1000.0, sector->second[1] / 1000.0);
        std::printf("  ours / OpenCV classic = %.2f  (goal: at most 1)\n", ours->second[1] / classic->second[1]);
        std::printf("  ours / OpenCV SB      = %.2f  (goal: at most 1)\n", ours->second[1] / sector->second[1]);
    }

    std::map<std::string, std::array<double, 2>> times_;  // real and CPU nanoseconds per iteration
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
