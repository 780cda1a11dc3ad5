// The full run: the desktop program on the simulated sensor, driven by a scenario's script,
// then a report of what it achieved against the scenario's truth.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_runtime.h"
#include "app/mode_state.h"
#include "app/window_messages.h"
#include "platform/qt_desktop.h"
#include "platform/xtest_pointer_output.h"
#include "settings/data_files.h"
#include "sim/frame_meter.h"
#include "sim/message_answers.h"
#include "sim/pen_hand.h"
#include "sim/pen_path.h"
#include "sim/pointer_recorder.h"
#include "sim/recording_pointer_output.h"
#include "sim/run_plot.h"
#include "sim/run_report.h"
#include "sim/scenario_reader.h"
#include "sim/sim_backend.h"
#include "tools/program/program.h"
#include "tools/sim/commands.h"
#include "tools/sim/data_folder_check.h"
#include "tools/sim/dialog_answers.h"
#include "tools/sim/manual_alignment_driver.h"
#include "tools/sim/screenshot_taker.h"
#include "tools/sim/scripted_input.h"
#include "tools/sim/window_screen.h"
#include "tools/sim/x_pointer_readback.h"
#include "workflows/pen_workflows.h"

namespace zp::simtool {
namespace {

namespace fs = std::filesystem;

constexpr double kTailSeconds = 3.0;       // run on this long after the script's last event
constexpr double kUnscriptedSeconds = 30;  // the length of a run without any script
constexpr double kStallSeconds = 20;       // wall seconds without a frame that end a run
constexpr double kQuitGraceSeconds = 15;   // wall seconds the program gets to shut down
constexpr int kControllerTickMs = 20;

struct RunOptions {
    std::string scenario;
    std::string report;
    std::string plot;
    std::string screenshots;
    bool gui = false;
    bool xtest = false;
};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "zorvanepen-sim: %s; try --help\n", problem.c_str());
    return kExitUsage;
}

std::optional<RunOptions> ParseOptions(const std::vector<std::string>& args, int& exitCode) {
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                exitCode = Usage(a + " needs a value");
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--report") {
            if (!value(options.report)) return std::nullopt;
        } else if (a == "--plot") {
            if (!value(options.plot)) return std::nullopt;
        } else if (a == "--screenshots") {
            if (!value(options.screenshots)) return std::nullopt;
        } else if (a == "--gui") {
            options.gui = true;
        } else if (a == "--pointer") {
            std::string kind;
            if (!value(kind)) return std::nullopt;
            if (kind != "recorder" && kind != "xtest") {
                exitCode = Usage("--pointer takes \"recorder\" or \"xtest\"");
                return std::nullopt;
            }
            options.xtest = kind == "xtest";
        } else if (!a.empty() && a[0] == '-') {
            exitCode = Usage("unknown option \"" + a + "\"");
            return std::nullopt;
        } else if (options.scenario.empty()) {
            options.scenario = a;
        } else {
            exitCode = Usage("more than one scenario given");
            return std::nullopt;
        }
    }
    return options;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path(error) : self.parent_path();
}

std::string DefaultScenario(const fs::path& programFolder) {
    std::vector<fs::path> places = {programFolder / "scenarios" / "default.json"};
#ifdef ZP_SCENARIO_SOURCE_DIR
    places.push_back(fs::path(ZP_SCENARIO_SOURCE_DIR) / "default.json");
#endif
    for (const fs::path& p : places) {
        std::error_code error;
        if (fs::is_regular_file(p, error)) return p.string();
    }
    return {};
}

// The device tree the program's presence check reads: the scenario's sensor (when present) on
// the USB bus and the pen's receiver dongle on the HID bus.
bool MakeDeviceTree(const fs::path& root, const sim::Scenario& scenario) {
    std::error_code error;
    const fs::path usb = root / "bus" / "usb" / "devices";
    const fs::path hid = root / "bus" / "hid" / "devices";
    fs::create_directories(usb, error);
    fs::create_directories(hid / "0003:7A19:5488.0001", error);
    if (error) return false;
    const std::string& ids = scenario.device.vidPid;  // "VID_05E1&PID_0500"
    const auto vid = ids.find("VID_");
    const auto pid = ids.find("PID_");
    if (scenario.device.present && vid != std::string::npos && pid != std::string::npos) {
        const fs::path sensor = usb / "1-1";
        fs::create_directories(sensor, error);
        std::ofstream(sensor / "idVendor") << ids.substr(vid + 4, 4) << "\n";
        std::ofstream(sensor / "idProduct") << ids.substr(pid + 4, 4) << "\n";
        std::ofstream(sensor / "bcdDevice") << "0100\n";
    }
    return !error;
}

// A data folder of the run's own, filled like a fresh install: the default data set beside the
// program, without a stored alignment or options, and the scenario's chessboard layout.
std::optional<fs::path> PrepareDataFolder(const fs::path& programFolder, const sim::Scenario& scenario,
                                          std::string& error) {
    if (!fs::is_regular_file(programFolder / "zorvane_param.zvd")) {
        error = "no default data set (zorvane_param.zvd) beside the program in " + programFolder.string();
        return std::nullopt;
    }
    std::string pattern = (fs::temp_directory_path() / "zorvanepen-sim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a data folder under " + fs::temp_directory_path().string();
        return std::nullopt;
    }
    const fs::path folder = pattern;
    std::error_code copyError;
    for (const fs::directory_entry& entry : fs::directory_iterator(programFolder, copyError)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const bool data = name.rfind("zorvane_", 0) == 0 && name != "zorvane_refer.zvd" &&
                          name != "zorvane_option.zvd";
        const bool other = name.rfind("QVR-", 0) == 0 || name == "splash.jpg" ||
                           name.rfind("readme_", 0) == 0 || name.rfind("intro_", 0) == 0;
        if (data || other) fs::copy_file(entry.path(), folder / name, copyError);
    }
    BoardLayoutRecord layout;
    layout.xOffset = scenario.desktop.boardLayout[0];
    layout.yOffset = scenario.desktop.boardLayout[1];
    layout.cellWidth = scenario.desktop.boardLayout[2];
    layout.cellHeight = scenario.desktop.boardLayout[3];
    layout.extra = scenario.desktop.boardLayout[4];
    if (WriteBoardLayoutRecord(folder / "zorvane_chbrd.zvd", layout) != FileResult{}) {
        error = "cannot write the chessboard layout into " + folder.string();
        return std::nullopt;
    }
    if (!MakeDeviceTree(folder / "sysfs", scenario)) {
        error = "cannot make the device tree in " + folder.string();
        return std::nullopt;
    }
    return folder;
}

// The off-screen platform's one screen, at the scenario's desktop size, without window frames.
bool UseOffscreenScreen(const fs::path& folder, const sim::Scenario& scenario) {
    nlohmann::json config;
    config["windowFrameMargins"] = false;
    config["screens"] = nlohmann::json::array(
        {{{"name", "sim"}, {"x", 0}, {"y", 0}, {"width", scenario.desktop.width},
          {"height", scenario.desktop.height}, {"logicalDpi", 96}, {"dpr", 1}}});
    const fs::path file = folder / "offscreen.json";
    std::ofstream out(file);
    out << config.dump(2);
    if (!out) return false;
    const std::string platform = "offscreen:configfile=" + file.string();
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    return true;
}

// The end of a scripted run: its duration, else a little after the last thing the scenario
// makes happen (the pen's path, a key, a button, a change of the light, the unplugging), so that
// the program has time to react to it.
double ScriptEnd(const sim::Scenario& scenario, const sim::PenPath& path) {
    if (scenario.timing.duration > 0) return scenario.timing.duration;
    double last = path.End();
    for (const auto& k : scenario.keys) last = std::max(last, k.time);
    for (const auto& b : scenario.buttons) last = std::max(last, b.time);
    for (const auto& l : scenario.lightChanges) last = std::max(last, l.time + l.ramp);
    if (scenario.timing.unplugAt) last = std::max(last, *scenario.timing.unplugAt);
    return last > 0 ? last + kTailSeconds : kUnscriptedSeconds;
}

// Ends the run through the program's own exit path once the script is over, or when the
// sensor has stopped for good; remembers the mode the program was in.
class RunController final : public QObject {
public:
    RunController(ProgramParts& parts, std::function<double()> now, double end)
        : parts_(parts), now_(std::move(now)), end_(end) {
        timer_.setInterval(kControllerTickMs);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        lastChange_ = Clock::now();
    }
    void Start() { timer_.start(); }
    // Called once, just before the program is asked to quit.
    void SetBeforeQuit(std::function<void()> beforeQuit) { beforeQuit_ = std::move(beforeQuit); }
    std::optional<int> ModeAtEnd() const { return modeAtEnd_; }
    // The hot spot list as gain finding left it; the program empties it while shutting down.
    std::optional<HotSpotList> HotSpotsAtEnd() const { return hotSpotsAtEnd_; }
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    using Clock = std::chrono::steady_clock;

    void Tick() {
        const double t = now_();
        const auto wall = Clock::now();
        if (t != lastTime_) {
            lastTime_ = t;
            lastChange_ = wall;
        }
        if (!quitAt_) {
            const double stalled = std::chrono::duration<double>(wall - lastChange_).count();
            if (t >= end_) {
                Quit();
            } else if (stalled >= kStallSeconds) {
                notes_.push_back("the sensor delivered no frame for " + std::to_string(int(kStallSeconds)) +
                                 " s (simulated time " + std::to_string(t) + " s); run ended early");
                Quit();
            }
        } else if (std::chrono::duration<double>(wall - *quitAt_).count() >= kQuitGraceSeconds) {
            notes_.push_back("the program did not end on its quit request; the session was ended");
            timer_.stop();
            parts_.desktop.EndSession(false);
        }
    }

    void Quit() {
        if (beforeQuit_) beforeQuit_();
        modeAtEnd_ = parts_.runtime.App().Modes().mode.Load();
        hotSpotsAtEnd_ = parts_.workflows.Feed().HotSpots();
        quitAt_ = Clock::now();
        parts_.desktop.Post(MsgAppRequest, ReqQuit, 0);
    }

    ProgramParts& parts_;
    std::function<double()> now_;
    double end_;
    std::function<void()> beforeQuit_;
    QTimer timer_;
    double lastTime_ = -1.0;
    Clock::time_point lastChange_;
    std::optional<Clock::time_point> quitAt_;
    std::optional<int> modeAtEnd_;
    std::optional<HotSpotList> hotSpotsAtEnd_;
    std::vector<std::string> notes_;
};

}  // namespace

int RunFull(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    const std::optional<RunOptions> options = ParseOptions(args, exitCode);
    if (!options) return exitCode;

    const fs::path programFolder = ProgramFolder();
    const std::string scenarioFile =
        options->scenario.empty() ? DefaultScenario(programFolder) : options->scenario;
    if (scenarioFile.empty()) {
        std::fprintf(stderr, "zorvanepen-sim: no default scenario found in %s\n",
                     (programFolder / "scenarios").string().c_str());
        return kExitUsage;
    }
    sim::ScenarioResult loaded = sim::LoadScenarioFile(scenarioFile);
    std::string problem = loaded.ok ? sim::CheckScenarioGeometry(loaded.scenario) : loaded.error;
    if (problem.empty()) problem = CheckDialogAnswers(loaded.scenario.dialogAnswers);
    if (!problem.empty()) {
        std::fprintf(stderr, "zorvanepen-sim: %s: %s\n", scenarioFile.c_str(), problem.c_str());
        return kExitUsage;
    }
    const sim::Scenario& scenario = loaded.scenario;
    const cv::Size desktopSize(scenario.desktop.width, scenario.desktop.height);

    std::string error;
    if (!options->screenshots.empty() && !ScreenshotTaker::PrepareFolder(options->screenshots, error)) {
        std::fprintf(stderr, "zorvanepen-sim: %s\n", error.c_str());
        return kExitFailed;
    }
    const std::optional<fs::path> dataFolder = PrepareDataFolder(programFolder, scenario, error);
    if (!dataFolder) {
        std::fprintf(stderr, "zorvanepen-sim: %s\n", error.c_str());
        return kExitFailed;
    }
    if (!options->gui && !UseOffscreenScreen(*dataFolder, scenario)) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write the off-screen configuration\n");
        return kExitFailed;
    }

    int qtArgc = 1;
    char qtName[] = "zorvanepen-sim";
    char* qtArgv[] = {qtName, nullptr};
    QApplication qtApp(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("zorvanepen"));
    QApplication::setQuitOnLastWindowClosed(false);

    const sim::PenPath penPath(scenario.penPath, desktopSize);
    const double end = ScriptEnd(scenario, penPath);
    const double fps = scenario.timing.framesPerSecond;
    auto simTime = std::make_shared<std::atomic<double>>(0.0);
    auto now = [simTime] { return simTime->load(std::memory_order_acquire); };
    auto recorder = std::make_shared<sim::PointerRecorder>(penPath, desktopSize);
    auto meter = std::make_shared<sim::FrameMeter>();
    sim::MessageAnswers messages(scenario.messageAnswers, scenario.defaultMessageAnswer);

    // The screen and the dialog answers exist before the program; the hooks attach them.
    auto screen = std::make_unique<WindowScreen>(desktopSize, static_cast<int>(1000.0 / fps));
    auto dialogs = std::make_unique<DialogAnswers>(scenario.dialogAnswers);
    std::unique_ptr<ScriptedInput> input;
    // The user who aligns by hand holds the pen while the dots are asked for.
    auto penHand = std::make_shared<sim::PenHand>();
    std::unique_ptr<ManualAlignmentDriver> manualUser;
    int manualPresses = -1;
    std::unique_ptr<RunController> controller;
    std::unique_ptr<ScreenshotTaker> screenshots;
    // With XTest, where the X server's pointer really went, read back from the server.
    auto xReadings = std::make_shared<sim::PointerRecorder>(penPath, desktopSize);
    XPointerReadback* readback = nullptr;  // owned by the program, alive until its exit
    bool readBack = false;
    sim::RunResults results;
    results.scenario = scenario.name.empty() ? fs::path(scenarioFile).stem().string() : scenario.name;
    bool xtestMissing = false;

    ProgramEnvironment environment;
    environment.dataFolder = *dataFolder;
    environment.singleInstance = false;
    environment.sysfsRoot = *dataFolder / "sysfs";
    environment.makeBackend = [&]() -> std::unique_ptr<DeviceBackend> {
        // The backend shares the screen but does not own it: the run does.
        std::shared_ptr<sim::ScreenSource> source(screen.get(), [](sim::ScreenSource*) {});
        auto backend = std::make_unique<sim::SimBackend>(scenario, source);
        if (scenario.user.manualAlignment) backend->SetPenHand(penHand);
        // The program's timers (settling, countdowns) run on the wall clock, so a frame is never
        // made ahead of it: without real time the run slows down instead of skipping frames.
        const bool pace = !scenario.timing.realTime;
        auto paceStart = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        backend->SetFrameObserver(
            [simTime, meter, fps, pace, paceStart](uint64_t index, const sim::FrameTruth&) {
                meter->NoteFrameIndex(index);
                const double t = static_cast<double>(index) / fps;
                simTime->store(t, std::memory_order_release);
                if (!pace) return;
                if (!*paceStart) *paceStart = std::chrono::steady_clock::now();
                std::this_thread::sleep_until(
                    **paceStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(t)));
            });
        return std::make_unique<sim::MeteredBackend>(std::move(backend), meter);
    };
    environment.makePointerOutput = [&]() -> std::unique_ptr<PointerOutput> {
        std::unique_ptr<PointerOutput> passOn;
        if (options->xtest) {
            auto xtest = std::make_unique<XTestPointerOutput>();
            if (xtest->Available()) {
                auto checked = std::make_unique<XPointerReadback>(std::move(xtest), xReadings, now, desktopSize);
                if (checked->Available()) {
                    readback = checked.get();
                    readBack = true;
                }
                passOn = std::move(checked);
            } else {
                xtestMissing = true;
            }
        }
        return std::make_unique<sim::RecordingPointerOutput>(recorder, now, std::move(passOn));
    };
    environment.beforeStart = [&](ProgramParts& parts) {
        parts.desktop.SetMessageBoxAnswerer([&messages](const MessageBoxRequest& request) {
            // Each box's text on the error stream: what the program told its user.
            std::string text = request.text;
            for (char& c : text) c = c == '\n' ? ' ' : c;
            std::fprintf(stderr, "zorvanepen-sim: message %d: %s\n", request.messageId, text.c_str());
            return messages.Answer(request);
        });
        dialogs->Start();
        screen->Start(parts.desktop);
        AppRuntime& runtime = parts.runtime;
        meter->SetProbes({[&runtime] { return !runtime.App().Gates().Closed(); },
                          [&runtime] { return runtime.App().Modes().mode.Load() == ModeTrack; }});
        input = std::make_unique<ScriptedInput>(parts.desktop, scenario, now);
        if (scenario.keys.empty() && !scenario.user.manualAlignment) {
            input->PressF5WhenWaiting([&runtime] {
                const ModeState& modes = runtime.App().Modes();
                return modes.mode.Load() == ModeAutoAlign && modes.autoStep.Load() == 1;
            });
        }
        input->Start();
        if (scenario.user.manualAlignment) {
            manualUser = std::make_unique<ManualAlignmentDriver>(parts, *input, penHand, now);
            manualUser->Start();
        }
        controller = std::make_unique<RunController>(parts, now, end);
        controller->Start();
        if (!options->screenshots.empty()) {
            screenshots = std::make_unique<ScreenshotTaker>(
                options->screenshots,
                [&runtime] {
                    const ModeState& modes = runtime.App().Modes();
                    const int mode = modes.mode.Load();
                    const int step = mode == ModeAutoAlign     ? modes.autoStep.Load()
                                     : mode == ModeManualAlign ? modes.manualStep.Load()
                                     : mode == ModeFindGain    ? modes.gainStep.Load()
                                                               : 0;
                    return ScreenState{mode, step};
                },
                [&screen] { return screen->Picture(); });
            screenshots->Start();
            // The last screen as the run left it, before the program starts closing its windows.
            controller->SetBeforeQuit([&screenshots] { screenshots->Stop(); });
        }
    };
    environment.afterExit = [&](ProgramParts& parts, int code) {
        meter->SetProbes({});
        if (manualUser) {
            manualPresses = manualUser->User().Presses();
            manualUser.reset();
        }
        if (screenshots) screenshots->Stop();
        // The last move is read back while the program's pointer output still exists.
        if (readback != nullptr) readback->Finish();
        readback = nullptr;
        screen->StopWaiting();
        const int modeNow = parts.runtime.App().Modes().mode.Load();
        results.finalMode = controller && controller->ModeAtEnd() ? *controller->ModeAtEnd() : modeNow;
        results.exitCode = code;
        const WorkflowContext& ctx = parts.workflows.Context();
        const AlignmentRecord& a = ctx.alignment;
        results.alignment = {a.grade, {a.maxError.x, a.maxError.y}, {a.averageError.x, a.averageError.y},
                             a.lostCorners, a.badCorners};
        results.aspect = {ctx.aspect.displayWidth, ctx.aspect.displayHeight, ctx.aspect.factor};
        const HotSpotList hot = controller && controller->HotSpotsAtEnd() ? *controller->HotSpotsAtEnd()
                                                                          : parts.workflows.Feed().HotSpots();
        results.hotSpots = {hot.count, hot.rect, hot.ratio};
    };

    const int programCode = RunProgram(qtApp, environment);

    results.exitCode = programCode;
    results.seconds = now();
    results.pointer = recorder->Summarise();
    const sim::PointerSummary xPointer = xReadings->Summarise();
    results.frames = {meter->Delivered(), meter->Handled(), meter->Skipped()};
    results.track = sim::SummariseTrackTimes(meter->TrackMicroseconds());
    results.messagesShown = messages.Shown();
    results.dataFileProblems = CheckDataFolder(*dataFolder);

    const std::vector<std::string> failures = sim::CheckExpectations(scenario.expect, results);
    if (controller) {
        for (const std::string& note : controller->Notes()) std::printf("Note: %s\n", note.c_str());
    }
    if (dialogs) {
        for (const std::string& note : dialogs->Problems()) std::printf("Note: %s\n", note.c_str());
    }
    if (input && input->StartPresses() > 0) {
        std::printf("Note: F5 pressed %d time(s) to start auto alignment\n", input->StartPresses());
    }
    if (manualPresses >= 0) {
        std::printf("Note: the pen's button pressed on %d dot(s) in manual alignment\n", manualPresses);
    }
    if (xtestMissing) std::printf("Note: no X display for XTest; the moves were only recorded\n");
    if (readBack) {
        std::printf("Note: X pointer read back after %zu moves (%zu with the pen lit): error px mean %.2f p95 %.2f "
                    "max %.2f\n",
                    xPointer.moves, xPointer.measured, xPointer.mean, xPointer.p95, xPointer.max);
    }
    if (screenshots) {
        for (const std::string& note : screenshots->Problems()) std::printf("Note: %s\n", note.c_str());
        std::printf("Note: %zu screenshot(s) in %s\n", screenshots->Saved().size(), options->screenshots.c_str());
    }
    std::fputs(sim::FormatReport(results, failures).c_str(), stdout);
    std::fflush(stdout);

    int code = failures.empty() ? kExitOk : kExitFailed;
    if (!options->report.empty()) {
        std::ofstream out(options->report);
        nlohmann::json json = sim::ReportJson(results, failures);
        if (readBack) {
            json["x_pointer_error_px"] = {{"moves", xPointer.moves}, {"measured", xPointer.measured},
                                          {"mean", xPointer.mean}, {"p95", xPointer.p95}, {"max", xPointer.max}};
        }
        out << json.dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "zorvanepen-sim: cannot write %s\n", options->report.c_str());
            code = kExitFailed;
        }
    }
    if (!options->plot.empty() &&
        !sim::WriteRunPlot(options->plot, desktopSize, penPath, results.seconds, recorder->Moves())) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write %s\n", options->plot.c_str());
        code = kExitFailed;
    }
    std::error_code removeError;
    fs::remove_all(*dataFolder, removeError);
    return code;
}

}  // namespace zp::simtool
