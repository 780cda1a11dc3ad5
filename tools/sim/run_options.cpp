/*
 * Turns the full run's command-line arguments into RunOptions and finds the program's folder and
 * the default scenario file. ParseRunOptions walks the arguments once, checks each option's value
 * as it is met, and checks the options that depend on each other after the loop. Any rejection
 * prints one line on standard error and leaves the usage exit code in exitCode. ParsePixelRect
 * reads the --pen-area value. DefaultScenario expects the folder that ProgramFolder returns.
 */
#include "tools/sim/run_options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "tools/sim/commands.h"

namespace zp::simtool {

namespace fs = std::filesystem;

namespace {

// Returns kExitUsage, so a caller can print the problem and set exitCode in a single assignment.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "zorvanepen-sim: %s; try --help\n", problem.c_str());
    return kExitUsage;
}

}  // namespace

std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, int& exitCode) {
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference, so a successful call also moves the loop past the value it
        // took. For args {"--report"}, i + 1 is 1, which is not below the size of 1, so the
        // message is "--report needs a value".
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                exitCode = Usage(a + " needs a value");
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--report") {
            if (!value(options.report)) return std::nullopt;
        } else if (a == "--plot") {
            if (!value(options.plot)) return std::nullopt;
        } else if (a == "--screenshots") {
            if (!value(options.screenshots)) return std::nullopt;
        } else if (a == "--duration") {
            std::string text;
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            const double seconds = std::strtod(text.c_str(), &end);
            // An empty text or trailing characters fail the check: for "5s", end stops at 's'. The
            // range test is negated as a whole so that a NaN, which fails every comparison, is
            // rejected too.
            if (text.empty() || *end != '\0' || !(seconds > 0 && seconds <= 1e6)) {
                exitCode = Usage("--duration takes seconds above 0");
                return std::nullopt;
            }
            options.duration = seconds;
        } else if (a == "--scale") {
            std::string text;
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            const double factor = std::strtod(text.c_str(), &end);
            // This uses the same pattern as --duration: "1.5" passes, while "0.2", "9" and "1.5x"
            // are rejected.
            if (text.empty() || *end != '\0' || !(factor >= 0.25 && factor <= 8.0)) {
                exitCode = Usage("--scale takes a factor from 0.25 to 8, e.g. 1.5");
                return std::nullopt;
            }
            options.scale = factor;
        } else if (a == "--soak") {
            options.soak = true;
        } else if (a == "--gui") {
            options.gui = true;
        } else if (a == "--pointer") {
            std::string kind;
            if (!value(kind)) return std::nullopt;
            if (kind != "recorder" && kind != "xtest") {
                exitCode = Usage("--pointer takes \"recorder\" or \"xtest\"");
                return std::nullopt;
            }
            // Only the two names reach this line, and a later --pointer overrides an earlier one.
            options.xtest = kind == "xtest";
        } else if (a == "--pen-area") {
            std::string text;
            if (!value(text)) return std::nullopt;
            const std::optional<PixelRect> rect = ParsePixelRect(text);
            if (!rect) {
                exitCode = Usage("--pen-area takes X,Y,WIDTH,HEIGHT in pixels, e.g. 1920,0,1024,768");
                return std::nullopt;
            }
            // The parsed rectangle fills the area's first member, and the second member is
            // value-initialised.
            options.penArea = PenArea{*rect, {}};
        } else if (a == "--monitor") {
            // An explicit empty argument is accepted here as a value and then rejected just below.
            if (!value(options.monitor)) return std::nullopt;
            if (options.monitor.empty()) {
                exitCode = Usage("--monitor needs a monitor's name");
                return std::nullopt;
            }
        } else if (!a.empty() && a[0] == '-') {
            exitCode = Usage("unknown option \"" + a + "\"");
            return std::nullopt;
        } else if (options.scenario.empty()) {
            options.scenario = a;
        } else {
            exitCode = Usage("more than one scenario given");
            return std::nullopt;
        }
    }
    // These checks run after the loop, so the order of the options does not matter: "--pen-area R
    // --pointer xtest" passes.
    if (options.penArea && !options.xtest) {
        exitCode = Usage("--pen-area needs --pointer xtest");
        return std::nullopt;
    }
    if (!options.monitor.empty() && !options.gui) {
        exitCode = Usage("--monitor needs --gui (the monitors are the display's)");
        return std::nullopt;
    }
    return options;
}

// Takes the first three fields up to a comma each and the fourth up to the end of the text.
// "1920,0,1024,768" gives {1920, 0, 1024, 768}. For "1,2,3", the third find returns npos, so there
// is no result. For "1,2,3,4,5", from_chars stops at the fourth field's comma, so rest differs
// from last and the text is rejected.
std::optional<PixelRect> ParsePixelRect(const std::string& text) {
    int values[4] = {};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? text.find(',', at) : text.size();
        if (end == std::string::npos) return std::nullopt;
        const char* first = text.data() + at;
        const char* last = text.data() + end;
        const auto [rest, error] = std::from_chars(first, last, values[i]);
        // A field that overflows int, holds a sign or space that from_chars refuses, or is empty
        // such as in "1,,3,4" fails here.
        if (error != std::errc{} || rest != last || first == last) return std::nullopt;
        at = end + 1;
    }
    const PixelRect rect{values[0], values[1], values[2], values[3]};
    // Negative numbers parse but are rejected here, as is a width or height of 0.
    if (rect.x < 0 || rect.y < 0 || rect.width < 1 || rect.height < 1) return std::nullopt;
    return rect;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current working directory stands in. If that also fails,
    // the result is an empty path.
    return error ? fs::current_path(error) : self.parent_path();
}

std::string DefaultScenario(const fs::path& programFolder) {
    // The places are tried in order and the first regular file wins. The source-tree place exists
    // only when ZP_SCENARIO_SOURCE_DIR is defined at build time.
    std::vector<fs::path> places = {programFolder / "scenarios" / "default.json"};
#ifdef ZP_SCENARIO_SOURCE_DIR
    places.push_back(fs::path(ZP_SCENARIO_SOURCE_DIR) / "default.json");
#endif
    for (const fs::path& p : places) {
        std::error_code error;
        // A filesystem error counts the same as a missing file.
        if (fs::is_regular_file(p, error)) return p.string();
    }
    return {};
}

}  // namespace zp::simtool
