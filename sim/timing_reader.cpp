// Reads the scenario's "timing": the frame rate, the run's length and the camera's unplugging.
#include "sim/scenario_sections.h"

namespace zp::sim::reading {

void ReadTiming(Object& root, TimingSpec& t) {
    const json* v = root.Find("timing");
    if (v == nullptr) return;
    Object o(*v, "timing");
    t.framesPerSecond = o.NumberIn("fps", t.framesPerSecond, 1, 240);
    t.realTime = o.Bool("real_time", t.realTime);
    if (o.Has("unplug_at")) t.unplugAt = o.NumberIn("unplug_at", 0, 0, 1e6);
    if (o.Has("replug_at")) t.replugAt = o.NumberIn("replug_at", 0, t.unplugAt.value_or(0), 1e6);
    t.duration = o.NumberIn("duration", t.duration, 0, 1e6);
    o.Finish();
}

}  // namespace zp::sim::reading
