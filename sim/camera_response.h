// How the simulated sensor turns scene radiance into 8-bit pixels under the controls the
// program writes: exposure (log2 seconds) and gain scale the signal, which clips, is
// gamma-encoded, desaturated, spread by contrast and shifted by brightness. Every step is
// monotone, so raising exposure, gain or brightness never darkens a pixel. Noise comes from a
// generator seeded with the scenario's seed and the frame number, so a run repeats exactly.
#pragma once

#include <cstdint>
#include <map>

#include <opencv2/core.hpp>

#include "sim/scenario.h"

namespace zp::sim {

using SensorSettings = std::map<ControlId, ControlSpec>;

// The exposure the sensor uses for a frame of the given radiance: the control's value in
// manual mode, or what automatic exposure settles on.
double EffectiveExposure(const cv::Mat& radiance, const ResponseSpec& response,
                         const SensorSettings& settings);

// radiance: CV_32FC3 linear scene radiance (1.0 = white screen). penLayer: CV_32FC3 light added
// in 8-bit steps whatever the settings, or empty. Returns CV_8UC3.
cv::Mat ApplyResponse(const cv::Mat& radiance, const cv::Mat& penLayer,
                      const ResponseSpec& response, const NoiseSpec& noise,
                      const SensorSettings& settings, uint64_t frameIndex);

}  // namespace zp::sim
