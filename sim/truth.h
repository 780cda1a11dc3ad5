// Ground truth written next to rendered frames: where the alignment board's inner corners and
// the pen appear in the camera picture. Camera points are given twice: "camera" in the upright
// picture (as the PNG files show it) and "camera_memory" in the row order of the delivered
// bottom-up frame, which is how the program's camera coordinates run.
#pragma once

#include <nlohmann/json.hpp>

#include "sim/scene_renderer.h"

namespace zp::sim {

nlohmann::json BoardTruth(const Scenario& scenario, const SceneRenderer& renderer);
nlohmann::json FrameTruthJson(const FrameTruth& truth, const SceneRenderer& renderer);

}  // namespace zp::sim
