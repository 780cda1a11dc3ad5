/*
 * Validates the scenario's occluder list entry by entry and turns each entry into an Occluder.
 * ReadOne rejects unknown keys, keeps the Occluder defaults for an absent space, brightness or
 * window, and requires a polygon of at least three finite [x, y] pairs. ReadOccluders stops at the
 * first problem and appends to out only after every entry has passed, so out is unchanged on
 * failure.
 */
#include "sim/occluder_reader.h"

#include <cmath>
#include <set>

namespace zp::sim {

namespace {

using nlohmann::json;

// Rejects non-numbers as well as infinite or NaN values.
bool IsFinite(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

std::string ReadOne(const json& o, const std::string& path, Occluder& out) {
    if (!o.is_object()) return path + ": expected an object";
    // "comment" is accepted and ignored.
    static const std::set<std::string> known{"space", "polygon", "brightness", "window", "comment"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (known.count(it.key()) == 0) return path + "." + it.key() + ": unknown field";
    }
    if (const auto s = o.find("space"); s != o.end()) {
        // A space that is not a string compares unequal to both names and fails.
        if (*s == "screen") {
            out.space = OccluderSpace::Screen;
        } else if (*s == "camera") {
            out.space = OccluderSpace::Camera;
        } else {
            return path + ".space: expected \"camera\" or \"screen\"";
        }
    }
    const auto polygon = o.find("polygon");
    if (polygon == o.end()) return path + ".polygon: missing field";
    const std::string want = path + ".polygon: expected at least 3 points [x, y]";
    if (!polygon->is_array() || polygon->size() < 3) return want;
    for (const json& p : *polygon) {
        if (!p.is_array() || p.size() != 2 || !IsFinite(p[0]) || !IsFinite(p[1])) return want;
        out.polygon.emplace_back(p[0].get<double>(), p[1].get<double>());
    }
    if (const auto b = o.find("brightness"); b != o.end()) {
        if (!IsFinite(*b) || b->get<double>() < 0.0 || b->get<double>() > 10.0) {
            return path + ".brightness: must lie between 0 and 10";
        }
        out.brightness = b->get<double>();
    }
    if (const auto w = o.find("window"); w != o.end()) {
        const std::string bad = path + ".window: expected [from, to] in seconds, 0 <= from < to";
        if (!w->is_array() || w->size() != 2 || !IsFinite((*w)[0]) || !IsFinite((*w)[1])) return bad;
        out.from = (*w)[0].get<double>();
        out.to = (*w)[1].get<double>();
        // A window of [2, 2] fails, since the occluder would stand for no time.
        if (out.from < 0.0 || out.to <= out.from) return bad;
    }
    return "";
}

}  // namespace

std::string ReadOccluders(const json& list, std::vector<Occluder>& out) {
    if (!list.is_array()) return "occluders: expected an array";
    std::vector<Occluder> read;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Occluder o;
        const std::string problem = ReadOne(list[i], "occluders[" + std::to_string(i) + "]", o);
        if (!problem.empty()) return problem;
        read.push_back(std::move(o));
    }
    out.insert(out.end(), read.begin(), read.end());
    return "";
}

}  // namespace zp::sim
