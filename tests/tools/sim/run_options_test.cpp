// The full run's command line: the scale factor the program's screens run at, and what a bad
// value gets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/sim/commands.h"
#include "tools/sim/run_options.h"

namespace zp::simtool {
namespace {

// Each case is a whole argument list. Accepted cases must find the scenario "s.json" wherever it
// stands and must give the expected scale, or none when --scale is absent. Rejected cases are
// zero, a negative value, 9, trailing text, an empty value and a missing value; each must give no
// options and the usage exit code.
TEST(RunOptions, ScaleFactorTakesQtsFactorsAndTurnsAwayTheRest) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        std::optional<double> scale;
    };
    const Case cases[] = {
        {{"s.json"}, true, std::nullopt},  // not asked: Qt's own factor
        {{"s.json", "--scale", "1.5"}, true, 1.5},
        {{"--scale", "2", "s.json", "--gui"}, true, 2.0},
        {{"s.json", "--scale", "1.25"}, true, 1.25},
        {{"s.json", "--scale", "0"}, false, std::nullopt},
        {{"s.json", "--scale", "-2"}, false, std::nullopt},
        {{"s.json", "--scale", "9"}, false, std::nullopt},
        {{"s.json", "--scale", "1.5x"}, false, std::nullopt},
        {{"s.json", "--scale", ""}, false, std::nullopt},
        {{"s.json", "--scale"}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // code starts at kExitOk, so a rejected case proves that the parser itself wrote
        // kExitUsage.
        int code = kExitOk;
        const std::optional<RunOptions> options = ParseRunOptions(c.args, code);
        if (c.accepted) {
            // c.args.back() names the case in a failure message. ASSERT ends the test before
            // options-> would read an empty optional.
            ASSERT_TRUE(options.has_value()) << c.args.back();
            EXPECT_EQ(options->scale, c.scale) << c.args.back();
            EXPECT_EQ(options->scenario, "s.json");
        } else {
            EXPECT_FALSE(options.has_value()) << c.args.back();
            EXPECT_EQ(code, kExitUsage) << c.args.back();
        }
    }
}

}  // namespace
}  // namespace zp::simtool
