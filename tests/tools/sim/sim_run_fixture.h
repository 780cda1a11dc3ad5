// What the tests that run zorvanepen-sim as a program share: the tool and a fresh output folder
// per test, shipped scenarios written there with the test's changes, runs with a time limit,
// the run's screenshots by name, and the X server's pointer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

namespace zp::test {

// The first screenshot in `folder` named "NN-<name>.png"; empty when there is none.
std::filesystem::path Shot(const std::filesystem::path& folder, const std::string& name);

// Where the X server's pointer is now, asked with xdotool; none when it could not be read.
std::optional<cv::Point> XdotoolPointer();

class SimRun : public ::testing::Test {
protected:
    // Finds the tool and makes output/<suite>.<test>/ in the current folder; skips the test when
    // the tool was not built.
    void Prepare();
    // The run and the test's own X clients meet this server; Qt shows the windows on it.
    static void UseDisplay(const std::string& display);

    // A shipped scenario paced by the program (never dropping frames: a loaded machine slows the
    // run down).
    nlohmann::json ShippedScenario(const std::string& name) const;
    // The same with the test's own changes, written to the output folder under its own name.
    std::filesystem::path Scenario(const std::string& name,
                                   const std::function<void(nlohmann::json&)>& change = {}) const;
    std::filesystem::path Write(const std::string& name, const nlohmann::json& scenario) const;

    // Runs the tool to its end, calling `meanwhile` about every 200 ms; the exit code. Its output
    // lands in stdout_ and stderr_; a run that does not end in six minutes is stopped and fails.
    int Run(std::vector<std::string> args, const std::function<void()>& meanwhile = {});

    std::filesystem::path tool_;
    std::filesystem::path source_;
    std::filesystem::path out_;
    std::string stdout_, stderr_;
};

}  // namespace zp::test
