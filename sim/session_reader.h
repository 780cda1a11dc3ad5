// Reads a scenario's "sessions": later runs of the program on the data folder the runs before
// left behind (see docs/scenarios.md). A session is read as a whole scenario: the scenario's
// document without its script, with the session's script (and camera pose) in their places.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/scenario.h"

namespace zp::sim {

// Reads one whole scenario document into out: "" or one line naming the field and the problem.
using ScenarioDocumentReader = std::function<std::string(const nlohmann::json& document, Scenario& out)>;

// Appends one scenario for each entry of the document's "sessions" to out, each read by
// readDocument. Answers "" or one line naming the field, e.g.
// "sessions[0].keys[1].t: keys must be in time order"; out is left as it was then.
std::string ReadSessions(const nlohmann::json& document, const ScenarioDocumentReader& readDocument,
                         std::vector<Scenario>& out);

}  // namespace zp::sim
