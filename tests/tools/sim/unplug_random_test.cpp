// The sensor pulled out at random moments from start-up to tracking: whatever the program was
// doing, it says so with message 10012, exits with 0 and leaves every data file whole. The
// moments come from a seed (ZP_UNPLUG_SEED, else the clock), printed so a failure can be run
// again with the same moments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/tools/sim/tool_files.h"

namespace {

namespace fs = std::filesystem;

using zp::test::Env;
using zp::test::ReadText;

constexpr int kMoments = 5;
// Without real time the default scenario is aligned, has its gain and tracks within about 4 s of
// simulated time; a little beyond covers tracking too.
constexpr double kLatestMoment = 6.0;

uint64_t Seed() {
    const std::string given = Env("ZP_UNPLUG_SEED");
    if (!given.empty()) return std::stoull(given);
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

TEST(UnplugAtRandom, EveryMomentGivesTheMessageExitZeroAndWholeFiles) {
    const fs::path tool = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
    if (!fs::exists(tool)) GTEST_SKIP() << "no zorvanepen-sim in " << tool.parent_path();
    const fs::path out = fs::current_path() / "output" / "UnplugAtRandom";
    fs::remove_all(out);
    fs::create_directories(out);

    nlohmann::json scenario =
        nlohmann::json::parse(ReadText(fs::path(Env("ZP_SOURCE_DIR")) / "sim/scenarios/default.json"));
    // Without real time a loaded machine slows the run down rather than changing what it does.
    scenario["timing"]["real_time"] = false;
    scenario["expect"] = {{"messages_shown", {10012}}, {"exit_code", 0}};

    const uint64_t seed = Seed();
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> moment(0.0, kLatestMoment);
    for (int i = 0; i < kMoments; ++i) {
        const double at = moment(random);
        SCOPED_TRACE("ZP_UNPLUG_SEED=" + std::to_string(seed) + ", unplugged at " + std::to_string(at) + " s");
        scenario["timing"]["unplug_at"] = at;
        const fs::path file = out / ("unplug_" + std::to_string(i) + ".json");
        std::ofstream(file) << scenario.dump(2);
        const fs::path report = out / ("report_" + std::to_string(i) + ".json");
        const fs::path text = out / ("out_" + std::to_string(i) + ".txt");
        const std::string command = "'" + tool.string() + "' '" + file.string() + "' --report '" + report.string() +
                                    "' >'" + text.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = ReadText(text);
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        ASSERT_TRUE(fs::exists(report)) << output;
        const nlohmann::json json = nlohmann::json::parse(ReadText(report));
        EXPECT_EQ(json["exit_code"], 0) << output;
        const auto shown = json["messages_shown"].get<std::vector<int>>();
        EXPECT_NE(std::find(shown.begin(), shown.end(), 10012), shown.end()) << output;
        EXPECT_TRUE(json["data_file_problems"].empty()) << json["data_file_problems"].dump();
        EXPECT_EQ(json["passed"], true) << json["failures"].dump();
    }
}

}  // namespace
