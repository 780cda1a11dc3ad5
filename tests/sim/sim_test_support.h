// Helpers shared by the simulator's tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/scenario_reader.h"

namespace zp::sim::test {

inline std::string SourceDir() {
    // A ZP_SOURCE_DIR environment variable overrides the compile-time ZP_TEST_SOURCE_DIR.
    const char* dir = std::getenv("ZP_SOURCE_DIR");
    return dir != nullptr ? dir : ZP_TEST_SOURCE_DIR;
}

inline std::string ScenarioPath(const std::string& name) {
    // For example, "noisy" maps to SourceDir() + "/sim/scenarios/noisy.json".
    return SourceDir() + "/sim/scenarios/" + name + ".json";
}

inline Scenario LoadShipped(const std::string& name) {
    ScenarioResult r = LoadScenarioFile(ScenarioPath(name));
    // This is EXPECT, not ASSERT, so a failed load marks the test as failed but still returns
    // r.scenario to the caller.
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    return r.scenario;
}

// Every scenario the repository ships.
inline std::vector<std::string> ShippedScenarios() {
    // Feeds the board test suite, which runs once per name listed here; a scenario missing from
    // this list is not run there.
    return {"default", "wide_1080p", "stretched_16x9", "portrait", "hot_spot",
            "light_change", "noisy", "unknown_lens", "unplug", "manual", "too_many_hot_spots", "still_pen",
            "projector_table", "projector_ceiling", "projector_corrected", "fast_camera", "stretched_frontal",
            "restart_projector", "restart_refined_lens", "restart_other_resolution", "restart_camera_moved"};
}

}  // namespace zp::sim::test
