// The whole program under a sanitizer build, on a short scripted run where its two threads meet
// everywhere they share something: alignment, gain finding and tracking, message boxes open
// while frames arrive, the settings dialog, manual alignment and back, and the quit asked for
// while a box from the capture thread is open. Any report of the thread, address or undefined
// behaviour sanitizer fails it: the run stops at the first one with exit code 66.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/tools/sim/tool_files.h"

namespace {

namespace fs = std::filesystem;

using zp::test::Env;
using zp::test::ReadText;

constexpr int kSanitizerExit = 66;

// Adds options to a sanitizer's variable, keeping those the caller set.
void AddOptions(const char* variable, const std::string& options) {
    const std::string before = Env(variable);
    const std::string value = before.empty() ? options : before + ":" + options;
    setenv(variable, value.c_str(), 1);
}

TEST(ThreadsEndToEnd, ScriptedRunGivesNoSanitizerReport) {
    const fs::path tool = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
    if (!fs::exists(tool)) GTEST_SKIP() << "no zorvanepen-sim in " << tool.parent_path();
    const fs::path scenario = fs::path(Env("ZP_SOURCE_DIR")) / "sim/scenarios/threads.json";
    const fs::path out = fs::current_path() / "output" / "ThreadsEndToEnd";
    fs::remove_all(out);
    fs::create_directories(out);

    const std::string exitOptions = "halt_on_error=1:exitcode=" + std::to_string(kSanitizerExit);
    AddOptions("TSAN_OPTIONS", exitOptions + ":second_deadlock_stack=1");
    AddOptions("ASAN_OPTIONS", exitOptions);
    AddOptions("UBSAN_OPTIONS", exitOptions + ":print_stacktrace=1");

    const fs::path report = out / "report.json";
    const fs::path log = out / "err.txt";
    const std::string command = "'" + tool.string() + "' '" + scenario.string() + "' --report '" + report.string() +
                                "' >'" + (out / "out.txt").string() + "' 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    const std::string stdoutText = ReadText(out / "out.txt");
    const std::string stderrText = ReadText(log);
    const std::string both = stdoutText + stderrText;

    for (const char* sign : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "runtime error:", "SUMMARY: "}) {
        EXPECT_EQ(stderrText.find(sign), std::string::npos) << "sanitizer report (" << sign << "):\n" << stderrText;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal\n" << both;
    ASSERT_EQ(WEXITSTATUS(status), 0) << both;

    const nlohmann::json json = nlohmann::json::parse(ReadText(report));
    EXPECT_EQ(json["passed"], true) << json.dump(2);
    // Gain finding warned twice from the capture thread: once answered while frames came, once
    // left open until the quit.
    const auto shown = json["messages_shown"].get<std::vector<int>>();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 10027), 2) << stdoutText;
    // The program ended on its own quit path, the box still open.
    EXPECT_EQ(stdoutText.find("did not end on its quit request"), std::string::npos) << stdoutText;
    EXPECT_EQ(stdoutText.find("delivered no frame"), std::string::npos) << stdoutText;
    EXPECT_GT(json["pointer"]["measured"].get<int>(), 0) << "tracking never followed the pen\n" << stdoutText;
}

}  // namespace
