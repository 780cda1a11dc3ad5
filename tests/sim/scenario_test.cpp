// Reading scenario files: what a good file gives, and the one-line error a bad one gives.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "sim/scenario_reader.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// The smallest usable scenario: a camera straight in front of a 1024 x 768 screen.
const char* kMinimal = R"({
  "desktop": {"width": 1024, "height": 768},
  "camera": {
    "lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120},
    "pose": {"rvec": [0, 0, 0], "tvec": [-512, -384, 1400]}
  }
})";

// Builds a scenario with the fixed desktop and the given lens and pose JSON spliced in. A bad case
// can then break one camera part while the rest stays valid.
std::string WithCamera(const std::string& lens, const std::string& pose) {
    return R"({"desktop": {"width": 1024, "height": 768}, "camera": {"lens": )" + lens +
           R"(, "pose": )" + pose + "}}";
}

// A valid lens and pose, the same as kMinimal's, for cases that break only the other one.
const std::string kLens = R"({"fx": 300, "fy": 300, "cx": 160, "cy": 120})";
const std::string kPose = R"({"rvec": [0, 0, 0], "tvec": [-512, -384, 1400]})";

TEST(ScenarioReader, MinimalFileTakesTheDocumentedDefaults) {
    // Only desktop and camera are given, so every value checked below comes from the reader's
    // defaults. These include a 320 x 240 lens picture, 30 fps in real time, no unplug or replug,
    // the device names and board layout, and an aspect factor of 1. They also include a control
    // table where exposure is present and zoom is not.
    ScenarioResult r = ParseScenarioText(kMinimal);
    ASSERT_TRUE(r.ok) << r.error;
    const Scenario& s = r.scenario;
    EXPECT_EQ(s.desktop.width, 1024);
    EXPECT_EQ(s.lens.width, 320);
    EXPECT_EQ(s.lens.height, 240);
    EXPECT_DOUBLE_EQ(s.timing.framesPerSecond, 30.0);
    EXPECT_TRUE(s.timing.realTime);
    EXPECT_FALSE(s.timing.unplugAt.has_value());
    EXPECT_FALSE(s.timing.replugAt.has_value());
    EXPECT_EQ(s.device.vidPid, "VID_05E1&PID_0500");
    EXPECT_EQ(s.device.friendlyName, "USB2.0 VGA WebCam");
    EXPECT_EQ(s.desktop.boardLayout, (std::array<int, 5>{0, 0, 100, 100, 0}));
    EXPECT_DOUBLE_EQ(s.desktop.AspectFactor(), 1.0);
    ASSERT_TRUE(s.device.controls.count(ControlId::Exposure));
    EXPECT_TRUE(s.device.controls.at(ControlId::Exposure).present);
    EXPECT_FALSE(s.device.controls.at(ControlId::Zoom).present);
    EXPECT_FALSE(s.device.formats.empty());
}

TEST(ScenarioReader, DisplayAspectGivesTheStretchFactor) {
    // 16:9 shown from a 4:3 desktop: (16 / 9) / (1024 / 768) = 1.3333.
    DesktopSpec d;
    d.width = 1024;
    d.height = 768;
    d.aspectWidth = 16;
    d.aspectHeight = 9;
    EXPECT_NEAR(d.AspectFactor(), 4.0 / 3.0, 1e-12);
    // With no display aspect, the factor stays 1 and nothing is divided by the zero width.
    d.aspectWidth = 0;
    EXPECT_DOUBLE_EQ(d.AspectFactor(), 1.0);
}

TEST(ScenarioReader, ReadsTheScriptedParts) {
    const char* text = R"({
      "desktop": {"width": 1024, "height": 768, "display_aspect": [16, 9],
                  "metrics": {"menu_height": 20}, "board_layout": [0, 0, 90, 90, 0]},
      "camera": {"lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120, "k1": -0.2},
                 "pose": {"position": [512, 384, -1400], "look_at": [512, 384]}},
      "hot_spots": [{"space": "screen", "at": [100, 100], "radius": 3, "brightness": 9}],
      "light_changes": [{"t": 5, "ambient": 0.5, "ramp": 1}],
      "device": {"friendly_name": "Zorvane", "controls": {"exposure": false,
                 "gain": {"min": 0, "max": 100, "default": 10}},
                 "formats": [{"format": "RGB24", "size": [320, 240]}]},
      "timing": {"fps": 25, "real_time": false, "unplug_at": 12.5, "replug_at": 20},
      "pen": {"path": [{"kind": "grid", "columns": 4, "rows": 3},
                       {"kind": "points", "points": [[0, 10, 20], {"t": 1, "at": [30, 40], "on": false}]}],
              "buttons": [{"t": 2, "button": "left", "down": true}]},
      "keys": [{"t": 3, "key": "Ctrl+Alt+Shift+G"}, {"t": 4, "key": "F5"}],
      "commands": [{"t": 6, "command": "options"}],
      "screen_sizes": [{"t": 7, "size": [800, 600]}, {"t": 9, "size": [1024, 768]}],
      "messages": {"10041": "yes", "10027": [{"answer": "ok", "after": 1.5}, "quit"], "default": "cancel"},
      "user": {"start_alignment": true},
      "dialogs": {"gain_level": {"button": "ok", "fields": {"level": 2, "dont_ask": true}}},
      "expect": {"grade_min": 3, "p95_error_max": 6.5, "messages_shown": [10030],
                 "still_pen_moves_max": 0}
    })";
    // Covers both forms the reader takes: a pen point as an array or an object, and a message
    // answer as a string, a list or under default.
    ScenarioResult r = ParseScenarioText(text);
    ASSERT_TRUE(r.ok) << r.error;
    const Scenario& s = r.scenario;
    EXPECT_EQ(s.desktop.metrics.menuHeight, 20);
    // menu_height is given but line height is not, so line height keeps its default of 16.
    EXPECT_EQ(s.desktop.metrics.lineHeight, 16);
    EXPECT_EQ(s.desktop.boardLayout[2], 90);
    ASSERT_EQ(s.hotSpots.size(), 1u);
    EXPECT_EQ(s.hotSpots[0].space, PlaceSpace::Screen);
    EXPECT_FALSE(s.device.controls.at(ControlId::Exposure).present);
    EXPECT_EQ(s.device.controls.at(ControlId::Gain).range.maximum, 100);
    // A control given as an object takes its range from min and max and its value from default.
    EXPECT_EQ(s.device.controls.at(ControlId::Gain).value, 10);
    ASSERT_EQ(s.device.formats.size(), 1u);
    EXPECT_EQ(s.device.formats[0].format, PixelFormat::RGB24);
    EXPECT_FALSE(s.timing.realTime);
    EXPECT_DOUBLE_EQ(*s.timing.unplugAt, 12.5);
    ASSERT_TRUE(s.timing.replugAt.has_value());
    EXPECT_DOUBLE_EQ(*s.timing.replugAt, 20.0);
    ASSERT_EQ(s.penPath.size(), 2u);
    EXPECT_EQ(s.penPath[1].points.size(), 2u);
    EXPECT_FALSE(s.penPath[1].points[1].on);
    ASSERT_EQ(s.keys.size(), 2u);
    // A single string becomes a list holding one answer.
    EXPECT_EQ(s.messageAnswers.at(10041).at(0).answer, "yes");
    EXPECT_EQ(s.defaultMessageAnswer.at(0).answer, "cancel");
    const std::vector<MessageAnswer>& hotSpot = s.messageAnswers.at(10027);
    ASSERT_EQ(hotSpot.size(), 2u);
    EXPECT_EQ(hotSpot[0].answer, "ok");
    EXPECT_DOUBLE_EQ(hotSpot[0].after, 1.5);
    // A bare string inside a list is an answer whose after is 0.
    EXPECT_EQ(hotSpot[1].answer, "quit");
    EXPECT_DOUBLE_EQ(hotSpot[1].after, 0.0);
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].command, "options");
    EXPECT_DOUBLE_EQ(s.commands[0].time, 6.0);
    ASSERT_EQ(s.screenSizes.size(), 2u);
    EXPECT_EQ(s.screenSizes[0].width, 800);
    EXPECT_EQ(s.screenSizes[0].height, 600);
    EXPECT_DOUBLE_EQ(s.screenSizes[1].time, 9.0);
    // Given here; a session with no user block leaves it unset, as the next test shows.
    EXPECT_EQ(s.user.startAlignment, std::optional<bool>(true));
    // A true dialog field is stored as the number 1.
    EXPECT_DOUBLE_EQ(s.dialogAnswers.at("gain_level").fields.at("dont_ask"), 1.0);
    EXPECT_EQ(*s.expect.minGrade, 3);
    EXPECT_EQ(s.expect.messagesShown, std::vector<int>{10030});
    // A limit of 0 must read as set, while a file without the field leaves it unset.
    ASSERT_TRUE(s.expect.maxStillPenMoves.has_value());
    EXPECT_EQ(*s.expect.maxStillPenMoves, 0);
    EXPECT_FALSE(ParseScenarioText(kMinimal).scenario.expect.maxStillPenMoves.has_value());
}

// A later session is the scenario with its own script: the scene stays, nothing of the first
// run's script carries over, and a camera pose the session gives replaces the first run's.
TEST(ScenarioReader, SessionsKeepTheSceneAndTakeTheirOwnScript) {
    // Splits scene parts (desktop, lens, pose, hot spots, fps, pen radius) from script parts
    // (duration, keys, pen path, buttons, screen sizes, messages, dialogs, user, expect). The
    // checks below show which side each part falls on.
    const char* text = R"({
      "name": "second day",
      "desktop": {"width": 1024, "height": 768},
      "camera": {"lens": {"fx": 300, "fy": 300, "cx": 160, "cy": 120, "k1": -0.12},
                 "pose": {"rvec": [0, 0, 0], "tvec": [-512, -384, 1400]}},
      "hot_spots": [{"at": [100, 100]}],
      "timing": {"fps": 25, "duration": 70},
      "pen": {"radius": 3, "path": [{"kind": "still", "start": 30, "at": [100, 100]}],
              "buttons": [{"t": 31, "button": "left"}]},
      "keys": [{"t": 3, "key": "F5"}],
      "messages": {"default": "cancel"},
      "dialogs": {"options": {"fields": {"skip_align": true}}},
      "user": {"start_alignment": true},
      "expect": {"grade_min": 4},
      "sessions": [
        {"comment": "the next morning",
         "duration": 40,
         "keys": [{"t": 2, "key": "Ctrl+Alt+Shift+G"}],
         "pen": {"path": [{"kind": "still", "start": 10, "at": [200, 300]}]},
         "screen_sizes": [{"t": 0, "size": [800, 600]}],
         "expect": {"final_mode": 8, "mean_error_diff_max": 0.05}},
        {"camera": {"pose": {"rvec": [0, 0, 0.05], "tvec": [-500, -380, 1380]}}}
      ]
    })";
    // The first run is the scenario itself, and each entry of sessions becomes a full Scenario in
    // first.sessions, in file order.
    ScenarioResult r = ParseScenarioText(text);
    ASSERT_TRUE(r.ok) << r.error;
    const Scenario& first = r.scenario;
    // The first run keeps its own script and takes none of the sessions' expect fields.
    EXPECT_EQ(first.keys.size(), 1u);
    EXPECT_DOUBLE_EQ(first.timing.duration, 70.0);
    EXPECT_FALSE(first.expect.maxMeanErrorDiff.has_value());
    ASSERT_EQ(first.sessions.size(), 2u);

    const Scenario& second = first.sessions[0];
    // Sessions do not nest: a session's own list is empty.
    EXPECT_TRUE(second.sessions.empty());
    // The scene: the scenario's.
    EXPECT_EQ(second.name, "second day");
    EXPECT_EQ(second.desktop.width, 1024);
    EXPECT_DOUBLE_EQ(second.lens.k1, -0.12);
    EXPECT_EQ(second.pose.tvec, first.pose.tvec);
    EXPECT_EQ(second.hotSpots.size(), 1u);
    EXPECT_DOUBLE_EQ(second.timing.framesPerSecond, 25.0);
    EXPECT_DOUBLE_EQ(second.pen.radius, 3.0);
    // The script: the session's own.
    EXPECT_DOUBLE_EQ(second.timing.duration, 40.0);
    ASSERT_EQ(second.keys.size(), 1u);
    EXPECT_EQ(second.keys[0].key, "Ctrl+Alt+Shift+G");
    ASSERT_EQ(second.penPath.size(), 1u);
    EXPECT_DOUBLE_EQ(second.penPath[0].from.x, 200.0);
    // Buttons belong to the script. The session gives none, so it has none, even though the
    // scenario had one at 31 s.
    EXPECT_TRUE(second.buttons.empty());
    ASSERT_EQ(second.screenSizes.size(), 1u);
    EXPECT_EQ(second.screenSizes[0].width, 800);
    EXPECT_EQ(second.expect.finalMode, std::optional<int>(8));
    // The session's expect replaces the scenario's as a whole, so grade_min is not taken over.
    EXPECT_FALSE(second.expect.minGrade.has_value());
    EXPECT_EQ(second.expect.maxMeanErrorDiff, std::optional<double>(0.05));
    // What the first run's script answered is not answered again.
    EXPECT_TRUE(second.messageAnswers.empty());
    EXPECT_EQ(second.defaultMessageAnswer.at(0).answer, "ok");
    EXPECT_TRUE(second.dialogAnswers.empty());
    EXPECT_FALSE(second.user.startAlignment.has_value());

    const Scenario& third = first.sessions[1];
    // A session that gives only a camera pose still gets a duration of 0, no pen path and no keys,
    // but keeps the hot spots.
    EXPECT_DOUBLE_EQ(third.timing.duration, 0.0);
    EXPECT_TRUE(third.penPath.empty());
    EXPECT_TRUE(third.keys.empty());
    // The session's pose replaces the scenario's outright.
    EXPECT_EQ(third.pose.rvec, cv::Vec3d(0, 0, 0.05));
    EXPECT_EQ(third.pose.tvec, cv::Vec3d(-500, -380, 1380));
    EXPECT_EQ(third.hotSpots.size(), 1u);
}

// One rejected text. name becomes the test name; error is the prefix the message must start with.
struct BadCase {
    const char* name;
    std::string text;
    std::string error;  // the line must start with this
};

// With rvec 0 the rotation is the identity, so a screen point at z = 0 sits at depth -1400 in the
// behind case. In looks_away the screen spans x = 3000 to 4024 at depth 1400. Its left edge then
// projects to u = 300 x 3000 / 1400 + 160, about 803, outside a 320-wide picture.
std::vector<BadCase> BadCases() {
    // Most cases splice one field into kMinimal just after its opening brace, with a trailing
    // comma, so only that field is wrong. Prefixes ending in "between 0 and" leave the upper bound
    // unchecked. In replug_before_unplug the lower bound quoted is the unplug time, 5.
    return {
        {"not_json", "{\"desktop\": ", "not valid JSON: "},
        {"not_object", "[1, 2]", "scenario: expected an object"},
        {"missing_desktop", R"({"camera": {}})", "desktop: missing field"},
        {"missing_height", R"({"desktop": {"width": 1024}})", "desktop.height: missing field"},
        {"wrong_type", R"({"desktop": {"width": "1024", "height": 768}})",
         "desktop.width: expected a whole number"},
        {"missing_camera", R"({"desktop": {"width": 1024, "height": 768}})", "camera: missing field"},
        {"missing_fx", WithCamera(R"({"fy": 300, "cx": 160, "cy": 120})", kPose),
         "camera.lens.fx: missing field"},
        {"principal_outside", WithCamera(R"({"fx": 300, "fy": 300, "cx": 400, "cy": 120})", kPose),
         "camera.lens.cx: must lie between 0 and 320"},
        {"short_rvec", WithCamera(kLens, R"({"rvec": [0, 0], "tvec": [0, 0, 1]})"),
         "camera.pose.rvec: expected an array of 3 numbers"},
        {"two_pose_forms", WithCamera(kLens, R"({"rvec": [0, 0, 0], "tvec": [0, 0, 1], "position": [0, 0, -5]})"),
         "camera.pose: give either rvec and tvec or position and look_at"},
        {"behind", WithCamera(kLens, R"({"rvec": [0, 0, 0], "tvec": [-512, -384, -1400]})"),
         "camera.pose: the screen lies partly behind the camera"},
        {"looks_away", WithCamera(kLens, R"({"rvec": [0, 0, 0], "tvec": [3000, -384, 1400]})"),
         "camera.pose: the camera does not see the screen"},
        {"folding_lens", WithCamera(R"({"fx": 150, "fy": 150, "cx": 160, "cy": 120, "k1": -0.9})", kPose),
         "camera.lens: the distortion folds over"},
        {"unknown_field", std::string(kMinimal).replace(1, 0, "\"colour\": 1,"), "colour: unknown field"},
        {"misspelt_optional", std::string(kMinimal).replace(1, 0, "\"timing\": {\"frame_rate\": 25},"),
         "timing.frame_rate: unknown field"},
        {"bad_key", std::string(kMinimal).replace(1, 0, "\"keys\": [{\"t\": 1, \"key\": \"Ctrl+Hyper+X\"}],"),
         "keys[0].key: \"Ctrl+Hyper+X\" is not a key"},
        {"bad_path_kind", std::string(kMinimal).replace(1, 0, "\"pen\": {\"path\": [{\"kind\": \"spiral\"}]},"),
         "pen.path[0].kind: expected \"points\""},
        {"points_out_of_order",
         std::string(kMinimal).replace(1, 0, "\"pen\": {\"path\": [{\"kind\": \"points\", \"points\": [[1, 0, 0], [0.5, 1, 1]]}]},"),
         "pen.path[0].points[1]: points must be in time order"},
        {"bad_answer", std::string(kMinimal).replace(1, 0, "\"messages\": {\"10041\": \"maybe\"},"),
         "messages.10041: expected \"ok\""},
        {"bad_timed_answer",
         std::string(kMinimal).replace(1, 0, "\"messages\": {\"10041\": {\"answer\": \"ok\", \"after\": -1}},"),
         "messages.10041.after: must lie between 0 and"},
        {"empty_answer_list", std::string(kMinimal).replace(1, 0, "\"messages\": {\"10041\": []},"),
         "messages.10041: expected \"ok\""},
        {"bad_command", std::string(kMinimal).replace(1, 0, "\"commands\": [{\"t\": 1, \"command\": \"format_disk\"}],"),
         "commands[0].command: \"format_disk\" is not a menu command"},
        {"screen_size_too_small", std::string(kMinimal).replace(1, 0, "\"screen_sizes\": [{\"t\": 1, \"size\": [32, 600]}],"),
         "screen_sizes[0].size: expected [width, height] in whole pixels"},
        {"screen_size_fraction", std::string(kMinimal).replace(1, 0, "\"screen_sizes\": [{\"t\": 1, \"size\": [800.5, 600]}],"),
         "screen_sizes[0].size: expected [width, height] in whole pixels"},
        {"screen_sizes_out_of_order",
         std::string(kMinimal).replace(1, 0, "\"screen_sizes\": [{\"t\": 5, \"size\": [800, 600]}, {\"t\": 1, \"size\": [640, 480]}],"),
         "screen_sizes[1].t: screen sizes must be in time order"},
        {"bad_message_id", std::string(kMinimal).replace(1, 0, "\"messages\": {\"hello\": \"ok\"},"),
         "messages.hello: expected a message id"},
        {"bad_control", std::string(kMinimal).replace(1, 0, "\"device\": {\"controls\": {\"volume\": false}},"),
         "device.controls.volume: unknown control"},
        {"control_default_outside",
         std::string(kMinimal).replace(1, 0, "\"device\": {\"controls\": {\"gain\": {\"min\": 0, \"max\": 10, \"default\": 20}}},"),
         "device.controls.gain.default: lies outside min ... max"},
        {"negative_still_moves", std::string(kMinimal).replace(1, 0, "\"expect\": {\"still_pen_moves_max\": -1},"),
         "expect.still_pen_moves_max: must lie between 0 and"},
        {"fractional_still_moves", std::string(kMinimal).replace(1, 0, "\"expect\": {\"still_pen_moves_max\": 0.5},"),
         "expect.still_pen_moves_max: expected a whole number"},
        {"fps_zero", std::string(kMinimal).replace(1, 0, "\"timing\": {\"fps\": 0},"),
         "timing.fps: must lie between 1 and 240"},
        {"sessions_not_a_list", std::string(kMinimal).replace(1, 0, "\"sessions\": {\"keys\": []},"),
         "sessions: expected an array"},
        {"session_not_an_object", std::string(kMinimal).replace(1, 0, "\"sessions\": [{}, 3],"),
         "sessions[1]: expected an object"},
        {"session_unknown_field", std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"light_changes\": []}],"),
         "sessions[0].light_changes: unknown field"},
        {"session_changes_the_lens",
         std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"camera\": {\"lens\": {\"fx\": 200}}}],"),
         "sessions[0].camera.lens: a session keeps the scenario's"},
        {"session_changes_the_pen_spot",
         std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"pen\": {\"radius\": 4}}],"),
         "sessions[0].pen.radius: a session keeps the scenario's"},
        {"session_keys_out_of_order",
         std::string(kMinimal).replace(1, 0, "\"sessions\": [{}, {\"keys\": [{\"t\": 5, \"key\": \"F5\"}, {\"t\": 1, \"key\": \"F5\"}]}],"),
         "sessions[1].keys[1].t: keys must be in time order"},
        {"session_bad_path",
         std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"pen\": {\"path\": [{\"kind\": \"spiral\"}]}}],"),
         "sessions[0].pen.path[0].kind: expected \"points\""},
        {"session_camera_looks_away",
         std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"camera\": {\"pose\": {\"rvec\": [0, 0, 0], \"tvec\": [3000, -384, 1400]}}}],"),
         "sessions[0].camera.pose: the camera does not see the screen"},
        {"session_negative_duration", std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"duration\": -1}],"),
         "sessions[0].duration: must lie between 0 and"},
        {"sessions_inside_a_session", std::string(kMinimal).replace(1, 0, "\"sessions\": [{\"sessions\": []}],"),
         "sessions[0].sessions: unknown field"},
        {"first_run_compares_with_itself", std::string(kMinimal).replace(1, 0, "\"expect\": {\"mean_error_diff_max\": 0.05},"),
         "expect.mean_error_diff_max: only a later session"},
        {"replug_before_unplug", std::string(kMinimal).replace(1, 0, "\"timing\": {\"unplug_at\": 5, \"replug_at\": 4},"),
         "timing.replug_at: must lie between 5 and"},
    };
}

class BadScenarioTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenarioTest, GivesOneLineNamingTheField) {
    const BadCase& c = GetParam();
    ScenarioResult r = ParseScenarioText(c.text);
    EXPECT_FALSE(r.ok);
    // rfind from position 0 only tries a match at the start, which makes this a starts-with check.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "got: " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
}

// Names each instance after its case, as in
// Files/BadScenarioTest.GivesOneLineNamingTheField/fps_zero. This only works because every case
// name uses letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, BadScenarioTest, ::testing::ValuesIn(BadCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ScenarioReader, MissingFileIsReported) {
    // The reader must fail on a path that cannot be opened, and its error must say cannot open.
    ScenarioResult r = LoadScenarioFile("/nonexistent/scenario.json");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot open"), std::string::npos);
}

class ShippedScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedScenarioTest, Loads) {
    // Every file that test::ShippedScenarios lists must parse without an error.
    ScenarioResult r = LoadScenarioFile(test::ScenarioPath(GetParam()));
    EXPECT_TRUE(r.ok) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedScenarioTest, ::testing::ValuesIn(test::ShippedScenarios()));

// The lens table the build writes beside the program, read line by line ("A=%g\tB=%g...").
std::vector<std::array<double, 8>> DefaultLensTable(bool& found) {
    std::vector<std::array<double, 8>> lenses;
    // Reads the directory from ZP_BIN_DIR, or uses the current directory if it is unset.
    const char* bin = std::getenv("ZP_BIN_DIR");
    std::ifstream in(std::string(bin != nullptr ? bin : ".") + "/zorvane_detector.zvd");
    // Records whether the file opened, so the test can tell a missing table from one with no
    // usable lines.
    found = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        std::array<double, 8> l{};
        // Each space in the format matches any run of whitespace, tabs included. A line counts
        // only when all eight doubles convert; any other line is skipped.
        if (std::sscanf(line.c_str(), "A=%lg B=%lg C=%lg D=%lg E=%lg F=%lg G=%lg H=%lg", &l[0], &l[1], &l[2],
                        &l[3], &l[4], &l[5], &l[6], &l[7]) == 8) {
            lenses.push_back(l);
        }
    }
    return lenses;
}

// A lens matches when each of its eight parameters is within 1e-5 of the same column of some
// entry. The order fx, fy, cx, cy, k1, k2, p1, p2 must follow the table's columns A to H.
bool InTable(const LensSpec& lens, const std::vector<std::array<double, 8>>& table) {
    const std::array<double, 8> want{lens.fx, lens.fy, lens.cx, lens.cy, lens.k1, lens.k2, lens.p1, lens.p2};
    for (const auto& entry : table) {
        bool same = true;
        // Once one parameter differs, same stays false and the remaining parameters are not
        // compared.
        for (std::size_t i = 0; i < want.size(); ++i) same = same && std::abs(entry[i] - want[i]) < 1e-5;
        if (same) return true;
    }
    return false;
}

TEST(ShippedLenses, DefaultLensIsInTheDefaultTableAndTheUnknownOneIsNot) {
    bool found = false;
    auto table = DefaultLensTable(found);
    // Without the file the test is skipped rather than failed. A file that opens but holds no
    // valid line still fails the next check.
    if (!found) GTEST_SKIP() << "no zorvane_detector.zvd in ZP_BIN_DIR (build zp_default_data)";
    ASSERT_FALSE(table.empty());
    for (const char* name : {"default", "wide_1080p", "stretched_16x9", "portrait", "hot_spot", "light_change",
                             "noisy", "unplug", "fast_camera"}) {
        EXPECT_TRUE(InTable(test::LoadShipped(name).lens, table)) << name;
    }
    // unknown_lens must match no entry in the table.
    EXPECT_FALSE(InTable(test::LoadShipped("unknown_lens").lens, table));
}

}  // namespace
}  // namespace zp::sim
