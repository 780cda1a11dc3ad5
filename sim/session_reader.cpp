#include "sim/session_reader.h"

#include <cmath>
#include <set>

namespace zp::sim {

namespace {

using nlohmann::json;

// What a session gives of its own; everything else is the scenario's. "duration", "pen" and
// "camera" are handled apart: they land inside the scenario's "timing", "pen" and "camera".
const std::set<std::string>& ScriptFields() {
    static const std::set<std::string> fields = {"keys",     "commands",     "dialogs", "messages",
                                                 "user",     "screen_sizes", "expect"};
    return fields;
}

// The scenario's document without anything a session gives anew: the script of the first run
// is not the script of the second.
json SceneOnly(const json& document) {
    json scene = document;
    scene.erase("sessions");
    for (const std::string& field : ScriptFields()) scene.erase(field);
    if (scene.contains("pen") && scene["pen"].is_object()) {
        scene["pen"].erase("path");
        scene["pen"].erase("buttons");
    }
    if (scene.contains("timing") && scene["timing"].is_object()) scene["timing"].erase("duration");
    return scene;
}

// Copies the fields of a session's sub-object (pen, camera) that a session may give into the
// scene's object of the same name; "" or the problem.
std::string MergeInto(const json& given, const std::set<std::string>& allowed, const std::string& path,
                      json& target) {
    if (!given.is_object()) return path + ": expected an object";
    if (!target.is_object()) target = json::object();
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (it.key() == "comment") continue;
        if (allowed.count(it.key()) == 0) {
            return path + "." + it.key() + ": a session keeps the scenario's (only its own script changes)";
        }
        target[it.key()] = *it;
    }
    return "";
}

// The scene with one session's script in place; "" or the problem, named from the session.
std::string MergeSession(const json& session, const std::string& path, json& merged) {
    if (!session.is_object()) return path + ": expected an object";
    for (auto it = session.begin(); it != session.end(); ++it) {
        const std::string& key = it.key();
        if (key == "comment") continue;
        if (ScriptFields().count(key) != 0) {
            merged[key] = *it;
        } else if (key == "duration") {
            if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.0 ||
                it->get<double>() > 1e6) {
                return path + ".duration: must lie between 0 and 1e+06";
            }
            if (!merged.contains("timing") || !merged["timing"].is_object()) merged["timing"] = json::object();
            merged["timing"]["duration"] = *it;
        } else if (key == "pen") {
            const std::string problem = MergeInto(*it, {"path", "buttons"}, path + ".pen", merged["pen"]);
            if (!problem.empty()) return problem;
        } else if (key == "camera") {
            const std::string problem = MergeInto(*it, {"pose"}, path + ".camera", merged["camera"]);
            if (!problem.empty()) return problem;
        } else {
            return path + "." + key + ": unknown field";
        }
    }
    return "";
}

}  // namespace

std::string ReadSessions(const json& document, const ScenarioDocumentReader& readDocument,
                         std::vector<Scenario>& out) {
    const auto list = document.find("sessions");
    if (list == document.end()) return "";
    if (!list->is_array()) return "sessions: expected an array";
    const json scene = SceneOnly(document);
    std::vector<Scenario> read;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string path = "sessions[" + std::to_string(i) + "]";
        json merged = scene;
        std::string problem = MergeSession((*list)[i], path, merged);
        if (!problem.empty()) return problem;
        Scenario session;
        problem = readDocument(merged, session);
        if (!problem.empty()) return path + "." + problem;
        read.push_back(std::move(session));
    }
    out.insert(out.end(), read.begin(), read.end());
    return "";
}

}  // namespace zp::sim
