// Reading scenario files. A bad file is reported with one line that names the field, e.g.
// "camera.pose.rvec: expected an array of 3 numbers"; nothing is half-read.
#pragma once

#include <string>

#include "sim/scenario.h"

namespace zp::sim {

struct ScenarioResult {
    bool ok = false;
    std::string error;  // one line: "<field>: <problem>" (or the file's problem)
    Scenario scenario;
};

ScenarioResult ParseScenarioText(const std::string& text);
ScenarioResult LoadScenarioFile(const std::string& path);

// Checks what needs the geometry: that the camera sees the screen and the lens does not fold.
// Empty when the scenario is usable, else one line naming the field.
std::string CheckScenarioGeometry(const Scenario& scenario);

}  // namespace zp::sim
