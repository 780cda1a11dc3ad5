// Scenario files of the simulated sensor (JSON): any text is either refused with one line
// naming the problem, or gives a scenario whose geometry has been checked.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/scenario_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zp::sim::ScenarioResult result = zp::sim::ParseScenarioText(text);
    if (result.ok != result.error.empty()) std::abort();
    if (result.error.find('\n') != std::string::npos) std::abort();
    return 0;
}
