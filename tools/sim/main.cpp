// zorvanepen-sim: the program's simulated sensor from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core/utils/logger.hpp>

#include "tools/sim/commands.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: zorvanepen-sim [SCENARIO] [--report FILE.json] [--plot FILE.png] [--gui]\n"
        "                      [--pointer recorder|xtest] [--screenshots DIR]\n"
        "       zorvanepen-sim COMMAND [ARGUMENTS]\n"
        "\n"
        "A virtual camera that looks at a simulated screen, described by a scenario file\n"
        "(see docs/scenarios.md).\n"
        "\n"
        "%s"
        "\n"
        "Commands:\n"
        "%s"
        "%s"
        "\n"
        "Options:\n"
        "  -h, --help   show this help\n"
        "\n"
        "Exit codes: 0 done, 1 the operation failed, 2 bad usage or a bad scenario.\n",
        zp::simtool::RunUsage(), zp::simtool::RenderUsage(), zp::simtool::SoakUsage());
}

}  // namespace

int main(int argc, char** argv) {
    // Errors are reported here, one line each; the library's own log would add to them.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return zp::simtool::RunFull(args);
    }
    const std::string command = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "-h" || command == "--help" || command == "help") {
        PrintHelp();
        return zp::simtool::kExitOk;
    }
    if (command == "render") {
        return zp::simtool::RunRender(rest);
    }
    if (command == "soak-check") {
        return zp::simtool::RunSoakCheck(rest);
    }
    // Anything else is the full run: a scenario file and the run's options.
    return zp::simtool::RunFull(args);
}
