// Reads the scenario's "hot_spots" and "light_changes": light beside the projected screen.
#include "sim/scenario_sections.h"

namespace zp::sim::reading {

namespace {

// A missing key reads as "camera"; any text other than the two names fails at that key's path.
PlaceSpace ReadSpace(Object& o, const std::string& key) {
    std::string s = o.Text(key, "camera");
    if (s == "camera") return PlaceSpace::Camera;
    if (s == "screen") return PlaceSpace::Screen;
    Fail(o.PathOf(key), "expected \"camera\" or \"screen\"");
}

}  // namespace

void ReadHotSpots(Object& root, std::vector<HotSpot>& out) {
    static const json empty = json::array();
    // A scenario without "hot_spots" reads as an empty list and appends nothing.
    const json& list = ArrayAt(root, "hot_spots", empty);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Object o(list[i], Index("hot_spots", i));
        HotSpot h;
        h.space = ReadSpace(o, "space");
        h.position = o.Point("at", {}, true);
        // An absent radius or brightness keeps the HotSpot default; a present one must lie in
        // these ranges.
        h.radius = o.NumberIn("radius", h.radius, 0.3, 100);
        h.brightness = o.NumberIn("brightness", h.brightness, 0, 1000);
        o.Finish();
        out.push_back(h);
    }
}

void ReadLightChanges(Object& root, std::vector<LightChange>& out) {
    static const json empty = json::array();
    const json& list = ArrayAt(root, "light_changes", empty);
    // Starting at -1 lets a first change at any time of 0 or more pass; equal times are accepted,
    // and only an earlier time fails, naming its ".t" path.
    double last = -1.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string path = Index("light_changes", i);
        Object o(list[i], path);
        LightChange c;
        c.time = o.NumberIn("t", 0, 0, 1e6, true);
        c.ambient = o.NumberIn("ambient", 0, 0, 10, true);
        c.ramp = o.NumberIn("ramp", 0, 0, 1e4);
        o.Finish();
        if (c.time < last) Fail(path + ".t", "light changes must be in time order");
        last = c.time;
        out.push_back(c);
    }
}

}  // namespace zp::sim::reading
