// Reads the scenario's "response" and "noise": how the camera's sensor turns light into pixels.
#include "sim/scenario_sections.h"

#include <cstdint>

namespace zp::sim::reading {

// With no "response" object, r keeps every value it came with. Each given field must lie in its
// stated range, and supersample must be a whole number from 1 to 6. Finish is called only after
// every field has been read.
void ReadResponse(Object& root, ResponseSpec& r) {
    const json* v = root.Find("response");
    if (v == nullptr) return;
    Object o(*v, "response");
    r.screenLuminance = o.NumberIn("screen_luminance", r.screenLuminance, 0, 100);
    r.screenGamma = o.NumberIn("screen_gamma", r.screenGamma, 0.2, 5);
    r.wallLevel = o.NumberIn("wall", r.wallLevel, 0, 10);
    r.ambient = o.NumberIn("ambient", r.ambient, 0, 10);
    r.sensitivity = o.NumberIn("sensitivity", r.sensitivity, 0.001, 1000);
    r.exposureReference = o.NumberIn("exposure_reference", r.exposureReference, -20, 10);
    r.gainStops = o.NumberIn("gain_stops", r.gainStops, 0, 10);
    r.brightnessSpan = o.NumberIn("brightness_span", r.brightnessSpan, 0, 4);
    r.blurSigma = o.NumberIn("blur", r.blurSigma, 0, 5);
    r.supersample = o.Integer("supersample", r.supersample, 1, 6);
    o.Finish();
}

void ReadNoise(Object& root, NoiseSpec& n) {
    const json* v = root.Find("noise");
    if (v == nullptr) return;
    Object o(*v, "noise");
    if (const json* s = o.Find("seed")) {
        // Accepts an unsigned integer or a non-negative signed one, so -1 and 2.5 fail and 0
        // passes, before the value is taken as uint64_t.
        if (!s->is_number_unsigned() && !(s->is_number_integer() && s->get<int64_t>() >= 0)) {
            Fail("noise.seed", "expected a whole number, 0 or more");
        }
        n.seed = s->get<uint64_t>();
    }
    n.readSigma = o.NumberIn("read_sigma", n.readSigma, 0, 100);
    n.shotSigma = o.NumberIn("shot_sigma", n.shotSigma, 0, 1);
    o.Finish();
}

}  // namespace zp::sim::reading
