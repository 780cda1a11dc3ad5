// The full run: the desktop program on the simulated sensor, driven by a scenario's script,
// then a report of what it achieved against the scenario's truth.
#include <QApplication>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/app_runtime.h"
#include "app/pen_screen.h"
#include "app/tip_button_setup.h"
#include "platform/qt_desktop.h"
#include "platform/xtest_pointer_output.h"
#include "sim/frame_meter.h"
#include "sim/message_answers.h"
#include "sim/pen_hand.h"
#include "sim/pen_path.h"
#include "sim/pointer_recorder.h"
#include "sim/recording_pointer_output.h"
#include "sim/run_report.h"
#include "sim/scenario_reader.h"
#include "sim/sim_backend.h"
#include "tools/program/program.h"
#include "tools/sim/commands.h"
#include "tools/sim/data_folder_check.h"
#include "tools/sim/dialog_answers.h"
#include "tools/sim/manual_alignment_driver.h"
#include "tools/sim/message_box_presser.h"
#include "tools/sim/run_controller.h"
#include "tools/sim/run_options.h"
#include "tools/sim/run_output.h"
#include "tools/sim/run_setup.h"
#include "tools/sim/screenshot_taker.h"
#include "tools/sim/session_tray.h"
#include "tools/sim/scripted_input.h"
#include "tools/sim/window_screen.h"
#include "tools/sim/x_pointer_readback.h"
#include "workflows/mode_state.h"
#include "workflows/pen_workflows.h"

namespace zp::simtool {
namespace {

namespace fs = std::filesystem;

std::string TwoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

int RunFull(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    const std::optional<RunOptions> options = ParseRunOptions(args, exitCode);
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
    if (options->duration) loaded.scenario.timing.duration = *options->duration;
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
    // The pen screen by name, kept where the program keeps the user's choice.
    if (!options->monitor.empty() && !WriteMonitorFile(*dataFolder / kMonitorFileName, options->monitor)) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write the monitor choice into %s\n", dataFolder->c_str());
        return kExitFailed;
    }
    if (!options->gui && !UseOffscreenScreen(*dataFolder, scenario)) {
        std::fprintf(stderr, "zorvanepen-sim: cannot write the off-screen configuration\n");
        return kExitFailed;
    }

    if (options->scale) UseScaleFactor(*options->scale);
    const auto programStart = std::chrono::steady_clock::now();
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
    if (options->soak) {
        recorder->KeepMoves(false);
        meter->KeepTimes(false);
    }
    sim::MessageAnswers messages(scenario.messageAnswers, scenario.defaultMessageAnswer);

    // The screen and the dialog answers exist before the program; the hooks attach them.
    auto screen = std::make_unique<WindowScreen>(desktopSize, static_cast<int>(1000.0 / fps));
    auto dialogs = std::make_unique<DialogAnswers>(scenario.dialogAnswers);
    auto presser = std::make_unique<MessageBoxPresser>();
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
                // Off-screen the program's screen is not the X server's: the desktop spans the
                // whole X screen unless a rectangle is given.
                XPointerReadback::Placement placement;
                if (options->penArea) placement.fixed = options->penArea->penScreen;
                placement.penMonitor = options->gui;
                placement.monitorName = options->monitor;
                auto checked = std::make_unique<XPointerReadback>(std::move(xtest), xReadings, now, desktopSize,
                                                                  placement);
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
        parts.desktop.SetMessageBoxAnswerer([&messages, &presser](const MessageBoxRequest& request) {
            // Each box's text on the error stream: what the program told its user.
            std::string text = request.text;
            for (char& c : text) c = c == '\n' ? ' ' : c;
            std::fprintf(stderr, "zorvanepen-sim: message %d: %s\n", request.messageId, text.c_str());
            const sim::ScriptedPress press = messages.Answer(request);
            if (press.quit) {
                presser->QuitLater(request.messageId, press.after);
                return std::optional<int>();
            }
            if (!press.button || press.after <= 0) return press.button;
            // Shown, and answered once it has been open that long.
            presser->PressLater(request.messageId, *press.button, press.after);
            return std::optional<int>();
        });
        // A first start on several monitors asks which one is projected: the scripted user
        // cancels, so the primary one is taken (--monitor has answered before).
        parts.desktop.SetPenScreenAsker([](const MonitorList&, const std::string& current, QWidget*) {
            std::fprintf(stderr, "zorvanepen-sim: asked for the pen screen; kept %s\n", current.c_str());
            return std::optional<std::string>();
        });
        presser->Start();
        TakeTrayOnlyFromARunningHost(parts.desktop);
        dialogs->Start();
        screen->Start(parts.desktop);
        // The pen button's hold and double-click times in the scene's time, as the recorder
        // stamps the events: a loaded machine that slows the run down changes nothing.
        parts.workflows.Pointer().SetClock([now] { return static_cast<int64_t>(std::llround(now() * 1000.0)); });
        AppRuntime& runtime = parts.runtime;
        meter->SetProbes({[&runtime] { return !runtime.App().Gates().Closed(); },
                          [&runtime] { return runtime.App().Modes().mode.Load() == ModeTrack; }});
        input = std::make_unique<ScriptedInput>(parts.desktop, scenario, now);
        if (scenario.user.startAlignment.value_or(scenario.keys.empty() && !scenario.user.manualAlignment)) {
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
        controller->SetProgramStart(programStart);
        controller->Start();
        presser->SetQuit([&controller] { controller->EndNow(); });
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
        const LensModel& lens = ctx.model.Lens();
        results.alignment = {a.grade,
                             {a.maxError.x, a.maxError.y},
                             {a.averageError.x, a.averageError.y},
                             a.lostCorners,
                             a.badCorners,
                             ctx.model.PlaneMapping() ? "plane" : "posed",
                             a.lensIndex,
                             {lens.fx, lens.fy, lens.cx, lens.cy, lens.k1, lens.k2}};
        results.aspect = {ctx.aspect.displayWidth, ctx.aspect.displayHeight, ctx.aspect.factor};
        const HotSpotList hot = controller && controller->HotSpotsAtEnd() ? *controller->HotSpotsAtEnd()
                                                                          : parts.workflows.Feed().HotSpots();
        results.hotSpots = {hot.count, hot.rect, hot.ratio};
    };

    const int programCode = RunProgram(qtApp, environment);

    results.exitCode = programCode;
    results.seconds = now();
    results.pointer = recorder->Summarise();
    results.strokes = sim::SummariseStrokes(recorder->Moves(), recorder->Buttons(), penPath,
                                            kFallbackDoubleClickMs / 1000.0);
    results.frames = {meter->Delivered(), meter->Handled(), meter->Skipped()};
    results.track = sim::SummariseTrackTimes(meter->TrackMicroseconds());
    results.messagesShown = messages.Shown();
    results.dataFileProblems = CheckDataFolder(*dataFolder);

    RunOutcome outcome;
    outcome.failures = sim::CheckExpectations(scenario.expect, results);
    std::vector<std::string>& notes = outcome.notes;
    if (controller) notes.insert(notes.end(), controller->Notes().begin(), controller->Notes().end());
    if (dialogs) notes.insert(notes.end(), dialogs->Problems().begin(), dialogs->Problems().end());
    if (input && input->StartPresses() > 0) {
        notes.push_back("F5 pressed " + std::to_string(input->StartPresses()) + " time(s) to start auto alignment");
    }
    if (manualPresses >= 0) {
        notes.push_back("the pen's button pressed on " + std::to_string(manualPresses) + " dot(s) in manual alignment");
    }
    if (xtestMissing) notes.push_back("no X display for XTest; the moves were only recorded");
    if (readBack) {
        const sim::PointerSummary xPointer = xReadings->Summarise();
        notes.push_back("X pointer read back after " + std::to_string(xPointer.moves) + " moves (" +
                        std::to_string(xPointer.measured) + " with the pen lit): error px mean " +
                        TwoDecimals(xPointer.mean) + " p95 " + TwoDecimals(xPointer.p95) + " max " +
                        TwoDecimals(xPointer.max));
        outcome.xPointer = xPointer;
    }
    if (screenshots) {
        notes.insert(notes.end(), screenshots->Problems().begin(), screenshots->Problems().end());
        notes.push_back(std::to_string(screenshots->Saved().size()) + " screenshot(s) in " + options->screenshots);
    }
    if (controller) outcome.startupSeconds = controller->SecondsToFirstWorkflow();
    outcome.results = std::move(results);
    const int code = PublishRun(*options, outcome, desktopSize, penPath, recorder->Moves());

    std::error_code removeError;
    fs::remove_all(*dataFolder, removeError);
    return code;
}

}  // namespace zp::simtool
