/*
 * Turns scenario JSON text or a file into a Scenario or a single error line. JSON syntax errors,
 * field errors and library type errors each become text. On failure, ParseScenarioText replaces
 * the partly filled scenario with a default one, so a caller only gets a filled scenario together
 * with ok. The root's sections are read in a fixed order and the geometry is checked after them.
 * Later sessions are read last, by ReadSessions, which is handed the same document reader.
 */
#include "sim/scenario_reader.h"

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/occluder_reader.h"
#include "sim/scenario_sections.h"
#include "sim/session_reader.h"

namespace zp::sim {

namespace {

using nlohmann::json;
using namespace reading;

// The desktop is read before the camera and projector because ReadPose and ReadProjector take the
// desktop spec. The camera object is finished in its own scope, so an unknown camera field fails
// before any later section is read.
void ReadAll(const json& doc, Scenario& s) {
    Object root(doc, "");
    s.name = root.Text("name", "");
    s.description = root.Text("description", "");
    ReadDesktop(root, s.desktop);
    {
        Object cam(root.Need("camera"), "camera");
        ReadLens(cam, s.lens);
        ReadPose(cam, s.desktop, s.pose);
        cam.Finish();
    }
    ReadProjector(root, s.desktop, s.projector);
    ReadResponse(root, s.response);
    ReadNoise(root, s.noise);
    ReadHotSpots(root, s.hotSpots);
    ReadLightChanges(root, s.lightChanges);
    // The occluder reader reports by returning text rather than throwing, so a non-empty problem
    // is rethrown as FieldError to join the common error path.
    if (const json* occluders = root.Find("occluders")) {
        const std::string problem = ReadOccluders(*occluders, s.occluders);
        if (!problem.empty()) throw FieldError(problem);
    }
    ReadDevice(root, s.device);
    ReadTiming(root, s.timing);
    ReadPen(root, s);
    ReadKeys(root, s.keys);
    ReadCommands(root, s.commands);
    ReadScreenSizes(root, s.screenSizes);
    ReadMessages(root, s);
    ReadDialogs(root, s);
    ReadUser(root, s.user);
    ReadExpectations(root, s.expect);
    // Marks "sessions" as seen so that Finish does not report it as unknown.
    root.Find("sessions");  // read apart, each as a scenario of its own
    root.Finish();
}

// One whole scenario document: "" or the one-line error.
std::string ReadDocument(const json& doc, Scenario& s) {
    try {
        ReadAll(doc, s);
    } catch (const FieldError& e) {
        return e.what();
    } catch (const json::exception& e) {
        return std::string("scenario: ") + e.what();
    }
    // Runs only after every field has been read, since the geometry check needs lens, pose and
    // desktop together.
    return CheckScenarioGeometry(s);
}

std::string ReadScenario(const json& doc, Scenario& s) {
    std::string problem = ReadDocument(doc, s);
    if (!problem.empty()) return problem;
    // The first run may not set this expectation. Sessions go through ReadDocument and so bypass
    // this check.
    if (s.expect.maxMeanErrorDiff) {
        return "expect.mean_error_diff_max: only a later session compares its pointer error with the first run's";
    }
    return ReadSessions(doc, ReadDocument, s.sessions);
}

}  // namespace

ScenarioResult ParseScenarioText(const std::string& text) {
    ScenarioResult result;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // Keeps the text after the first "] ", or the whole message when there is none.
        auto at = what.find("] ");
        result.error = "not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2));
        return result;
    }
    const std::string problem = ReadScenario(doc, result.scenario);
    if (!problem.empty()) {
        result.error = problem;
        // A failed read leaves no half-filled scenario behind.
        result.scenario = Scenario{};
        return result;
    }
    result.ok = true;
    return result;
}

ScenarioResult LoadScenarioFile(const std::string& path) {
    // Binary mode hands the bytes to the JSON parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScenarioResult r;
        r.error = path + ": cannot open the scenario file";
        return r;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Only bad() is tested. An empty file sets failbit on the copy, reads as empty text, and then
    // fails as invalid JSON.
    if (in.bad()) {
        ScenarioResult r;
        r.error = path + ": cannot read the scenario file";
        return r;
    }
    return ParseScenarioText(buffer.str());
}

}  // namespace zp::sim
