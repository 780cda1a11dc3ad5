// Reads the scenario's "occluders" array (see docs/scenarios.md).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/occluder.h"

namespace zp::sim {

// Appends the occluders of list to out. Answers "" or one line naming the field and the
// problem, e.g. "occluders[0].polygon: expected at least 3 points [x, y]".
std::string ReadOccluders(const nlohmann::json& list, std::vector<Occluder>& out);

}  // namespace zp::sim
