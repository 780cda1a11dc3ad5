// soak-check: judges the samples a soak run took of the program's process and draws them.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "sim/soak_samples.h"
#include "tools/sim/commands.h"

namespace zp::simtool {
namespace {

// Prints the problem to stderr and returns kExitUsage, so every argument error exits with the
// usage code.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "zorvanepen-sim soak-check: %s; try --help\n", problem.c_str());
    return kExitUsage;
}

}  // namespace

// The text describes the verdict JudgeSoak gives with a default SoakLimits, which RunSoakCheck
// uses, so the text and those limits must stay in step.
const char* SoakUsage() {
    return "  soak-check SAMPLES.csv [--plot FILE.png]\n"
           "      judges a soak run's samples (seconds,rss_kb,fds,threads, one line each 10 s):\n"
           "      fails when resident memory grew by more than 2 MB or open file descriptors grew\n"
           "      at all after the first minute (the middle of the last three samples against the\n"
           "      first sample after that minute); --plot draws the three columns over time\n";
}

int RunSoakCheck(const std::vector<std::string>& args) {
    std::string samplesFile;
    std::string plotFile;
    // Options may come before or after the samples file; any other argument starting with '-', a
    // lone "-" included, is rejected as an unknown option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--plot") {
            if (i + 1 >= args.size()) return Usage("--plot needs a value");
            plotFile = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage("unknown option \"" + args[i] + "\"");
        } else if (samplesFile.empty()) {
            samplesFile = args[i];
        } else {
            return Usage("more than one samples file given");
        }
    }
    if (samplesFile.empty()) return Usage("no samples file given");
    // A file that cannot be opened is a run failure (kExitFailed), while a file that does not
    // parse is a usage error (kExitUsage).
    std::ifstream in(samplesFile);
    if (!in) {
        std::fprintf(stderr, "zorvanepen-sim soak-check: %s: cannot open the file\n", samplesFile.c_str());
        return kExitFailed;
    }
    // Reads the whole file into memory before parsing it.
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const std::vector<sim::SoakSample> samples = sim::ParseSoakSamples(text.str(), error);
    // Only a non-empty error message means the parse failed; the samples it returns are not
    // checked here.
    if (!error.empty()) {
        std::fprintf(stderr, "zorvanepen-sim soak-check: %s: %s\n", samplesFile.c_str(), error.c_str());
        return kExitUsage;
    }
    const sim::SoakLimits limits;
    const sim::SoakVerdict verdict = sim::JudgeSoak(samples, limits);
    // The plot is drawn even when the verdict fails; a failed write ends with kExitFailed before
    // any summary is printed.
    if (!plotFile.empty()) {
        bool written = false;
        try {
            written = cv::imwrite(plotFile, sim::DrawSoakPlot(samples, limits));
        } catch (const cv::Exception&) {
            written = false;
        }
        if (!written) {
            std::fprintf(stderr, "zorvanepen-sim soak-check: cannot write %s\n", plotFile.c_str());
            return kExitFailed;
        }
    }
    // The span printed is the last sample's seconds value, or 0 when there are no samples.
    std::printf("samples %zu over %.0f s\n", samples.size(), samples.empty() ? 0.0 : samples.back().seconds);
    // Without a judged verdict, only the sample count and any failures are printed.
    if (verdict.judged) {
        std::printf("rss_kb at %.0f s %lld, at the end %lld, growth %lld (peak %lld)\n", verdict.baseline.seconds,
                    static_cast<long long>(verdict.baseline.rssKb), static_cast<long long>(verdict.end.rssKb),
                    static_cast<long long>(verdict.rssGrowthKb), static_cast<long long>(verdict.peakRssKb));
        std::printf("fds at %.0f s %lld, at the end %lld (peak %lld)\n", verdict.baseline.seconds,
                    static_cast<long long>(verdict.baseline.fds), static_cast<long long>(verdict.end.fds),
                    static_cast<long long>(verdict.peakFds));
        std::printf("threads at %.0f s %lld, at the end %lld (peak %lld)\n", verdict.baseline.seconds,
                    static_cast<long long>(verdict.baseline.threads), static_cast<long long>(verdict.end.threads),
                    static_cast<long long>(verdict.peakThreads));
    }
    for (const std::string& failure : verdict.failures) std::printf("FAILED: %s\n", failure.c_str());
    std::printf("%s\n", verdict.failures.empty() ? "soak passed" : "soak failed");
    // Failures alone decide the exit code: a verdict that was not judged and has no failures still
    // exits with kExitOk.
    return verdict.failures.empty() ? kExitOk : kExitFailed;
}

}  // namespace zp::simtool
