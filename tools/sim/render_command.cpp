// zorvanepen-sim render: the frames the virtual camera sees of a given screen picture.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "sim/board_layout.h"
#include "sim/scenario_reader.h"
#include "sim/scene_renderer.h"
#include "sim/truth.h"
#include "tools/sim/commands.h"

namespace zp::simtool {

namespace {

// ParseArgs makes sure exactly one of screen and board is given. sets keeps the raw NAME=VALUE
// texts in command-line order and is applied in that order, so a repeated name ends on its last
// value.
struct RenderOptions {
    std::string scenario;
    std::string screen;
    bool board = false;
    std::string out;
    int frames = 1;
    std::vector<std::string> sets;
};

// Prints the message after the command's name and yields the usage exit code.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "zorvanepen-sim render: %s\n", message.c_str());
    return kExitUsage;
}

// A limit of six digits keeps atoi from overflowing. Signs, spaces and empty text are refused, and
// the result must lie in 1..100000, so "0" and "200000" both fail.
bool ParseCount(const std::string& text, int& value) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoi(text.c_str());
    return value >= 1 && value <= 100000;
}

// Reads the arguments; an error text when they are unusable.
std::optional<std::string> ParseArgs(const std::vector<std::string>& args, RenderOptions& o) {
    // The value lambda advances i itself, so the loop skips an option's value; an option at the
    // very end has no value and fails.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The name parameter is unused; only the position in args matters.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)name;
            return args[++i];
        };
        if (a == "--screen" || a == "--out" || a == "--frames" || a == "--set") {
            auto v = value(a.c_str());
            if (!v) return a + " needs a value";
            if (a == "--screen") o.screen = *v;
            else if (a == "--out") o.out = *v;
            else if (a == "--set") o.sets.push_back(*v);
            else if (!ParseCount(*v, o.frames)) return "--frames wants a number from 1 to 100000";
        } else if (a == "--board") {
            o.board = true;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else if (o.scenario.empty()) {
            o.scenario = a;
        } else {
            return "unexpected argument " + a;
        }
    }
    if (o.scenario.empty()) return "no scenario file given";
    // Fails when both or neither are given: the two sides are equal when screen is empty and board
    // is false, or when screen is set and board is true.
    if (o.screen.empty() == !o.board) return "give either --screen IMAGE or --board";
    if (o.out.empty()) return "no output folder given (--out DIR)";
    return std::nullopt;
}

// "--set exposure=-5": a control value for the whole render.
std::optional<std::string> ApplySet(const std::string& text, sim::SensorSettings& settings) {
    auto eq = text.find('=');
    if (eq == std::string::npos) return "--set wants NAME=VALUE, got \"" + text + "\"";
    std::string name = text.substr(0, eq);
    std::string number = text.substr(eq + 1);
    char* end = nullptr;
    // The end pointer must reach the terminator: "-5" gives -5, while "5x" stops on 'x' and is
    // refused, as is an empty value.
    long v = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0') return "--set " + text + ": the value is not a whole number";
    // Controls are matched by name. A matching control that is absent from the sensor, or a value
    // outside its range, is an error rather than a reason to try further entries.
    for (auto& [id, spec] : settings) {
        if (name != sim::ControlName(id)) continue;
        if (!spec.present) return "--set " + text + ": the scenario's sensor has no " + name;
        if (v < spec.range.minimum || v > spec.range.maximum) {
            return "--set " + text + ": outside " + std::to_string(spec.range.minimum) + " ... " +
                   std::to_string(spec.range.maximum);
        }
        spec.value = static_cast<int32_t>(v);
        return std::nullopt;
    }
    return "--set " + text + ": no control is called " + name;
}

// Four-digit zero padding keeps the files in frame order: index 7 gives frame_0007.png, and from
// 10000 on the name just grows.
std::string FrameName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", index);
    return name;
}

// Loads the scenario, applies the overrides and builds the screen picture. It then renders each
// frame at its simulated time and writes it with its truth entry. The first failure returns at
// once, and truth.json is written only after every frame succeeded.
int Render(const RenderOptions& o) {
    sim::ScenarioResult loaded = sim::LoadScenarioFile(o.scenario);
    if (!loaded.ok) {
        std::fprintf(stderr, "zorvanepen-sim render: %s: %s\n", o.scenario.c_str(), loaded.error.c_str());
        return kExitUsage;
    }
    const sim::Scenario& scenario = loaded.scenario;
    // The overrides change this copy, not the scenario.
    sim::SensorSettings settings = scenario.device.controls;
    for (const std::string& s : o.sets) {
        if (auto error = ApplySet(s, settings)) return UsageError(*error);
    }
    const cv::Size desktop(scenario.desktop.width, scenario.desktop.height);
    cv::Mat picture;
    if (o.board) {
        picture = sim::DrawBoardPicture(scenario.desktop);
    } else {
        std::error_code exists;
        // Asking with an error code means a missing or odd path ends in the read error below
        // rather than an exception.
        if (std::filesystem::is_regular_file(o.screen, exists)) {
            picture = cv::imread(o.screen, cv::IMREAD_COLOR);
        }
        if (picture.empty()) {
            std::fprintf(stderr, "zorvanepen-sim render: cannot read the screen image %s\n", o.screen.c_str());
            return kExitFailed;
        }
        // A picture of another size is scaled to the desktop with area interpolation, for example
        // 3840x2160 onto a 1920x1080 desktop.
        if (picture.size() != desktop) {
            std::printf("note: %s is %dx%d; scaled to the desktop's %dx%d\n", o.screen.c_str(),
                        picture.cols, picture.rows, desktop.width, desktop.height);
            cv::resize(picture, picture, desktop, 0, 0, cv::INTER_AREA);
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    // An existing folder is no error for create_directories, so is_directory confirms the path; a
    // file of that name fails here.
    if (ec || !std::filesystem::is_directory(o.out)) {
        std::fprintf(stderr, "zorvanepen-sim render: cannot create the folder %s\n", o.out.c_str());
        return kExitFailed;
    }
    const std::filesystem::path dir(o.out);

    // The renderer gets the picture once, and every frame below shows it.
    sim::SceneRenderer renderer(scenario);
    renderer.SetScreen(picture);
    nlohmann::json truth;
    truth["scenario"] = scenario.name;
    truth["desktop"] = {desktop.width, desktop.height};
    truth["frame_size"] = {renderer.FrameSize().width, renderer.FrameSize().height};
    truth["aspect_factor"] = scenario.desktop.AspectFactor();
    truth["fps"] = scenario.timing.framesPerSecond;
    truth["board"] = sim::BoardTruth(scenario, renderer);
    nlohmann::json frames = nlohmann::json::array();
    for (int i = 0; i < o.frames; ++i) {
        // Frame i lies at i / fps seconds: at 30 fps, frame 45 is at 1.5 s.
        const double t = i / scenario.timing.framesPerSecond;
        sim::FrameTruth ft;
        // The renderer fills ft with that frame's truth, which is turned into JSON after the image
        // is written.
        cv::Mat frame = renderer.Render(static_cast<uint64_t>(i), t, settings, &ft);
        const std::string name = FrameName(i);
        bool written = false;
        // imwrite can throw as well as return false; both count as a failed write.
        try {
            written = cv::imwrite((dir / name).string(), frame);
        } catch (const cv::Exception&) {
            written = false;
        }
        if (!written) {
            std::fprintf(stderr, "zorvanepen-sim render: cannot write %s\n", (dir / name).string().c_str());
            return kExitFailed;
        }
        // Each entry also carries its index and file name, so truth.json can be matched to the
        // images.
        nlohmann::json f = sim::FrameTruthJson(ft, renderer);
        f["index"] = i;
        f["file"] = name;
        frames.push_back(f);
    }
    truth["frames"] = frames;
    const std::filesystem::path truthPath = dir / "truth.json";
    {
        // The stream is flushed and its state checked before it closes, so a failed write of
        // truth.json is reported.
        std::ofstream out(truthPath, std::ios::binary | std::ios::trunc);
        out << truth.dump(2) << '\n';
        out.flush();
        if (!out) {
            std::fprintf(stderr, "zorvanepen-sim render: cannot write %s\n", truthPath.string().c_str());
            return kExitFailed;
        }
    }
    std::printf("wrote %d frame%s and truth.json to %s\n", o.frames, o.frames == 1 ? "" : "s",
                o.out.c_str());
    return kExitOk;
}

}  // namespace

// The same text is printed for --help.
const char* RenderUsage() {
    return "  render SCENARIO (--screen IMAGE | --board) --out DIR [--frames N] [--set NAME=VALUE]...\n"
           "      Writes the frames the camera sees of the screen picture IMAGE (or of the\n"
           "      alignment chessboard with --board) as DIR/frame_NNNN.png, upright, and\n"
           "      DIR/truth.json with the true camera positions of the board's 35 inner\n"
           "      corners and of the pen in each frame. --set fixes a sensor control, e.g.\n"
           "      --set exposure_mode=0 --set exposure=-5.\n";
}

int RunRender(const std::vector<std::string>& args) {
    // Help is looked for among all arguments before parsing, so it wins over any error in the
    // others.
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            std::printf("Usage: zorvanepen-sim\n%s", RenderUsage());
            return kExitOk;
        }
    }
    RenderOptions options;
    if (auto error = ParseArgs(args, options)) return UsageError(*error);
    // An exception from loading, rendering or writing becomes a failed run and does not leave the
    // command.
    try {
        return Render(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvanepen-sim render: %s\n", e.what());
        return kExitFailed;
    }
}

}  // namespace zp::simtool
