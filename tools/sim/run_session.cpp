#include "tools/sim/run_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "app/app_runtime.h"
#include "app/pen_screen.h"
#include "app/tip_button_setup.h"
#include "platform/qt_desktop.h"
#include "platform/xtest_pointer_output.h"
#include "sim/frame_meter.h"
#include "sim/message_answers.h"
#include "sim/pen_hand.h"
#include "sim/pen_path.h"
#include "sim/recording_pointer_output.h"
#include "sim/run_report.h"
#include "sim/sim_backend.h"
#include "tools/program/program.h"
#include "tools/sim/data_folder_check.h"
#include "tools/sim/dialog_answers.h"
#include "tools/sim/manual_alignment_driver.h"
#include "tools/sim/message_box_presser.h"
#include "tools/sim/run_controller.h"
#include "tools/sim/screen_resolution.h"
#include "tools/sim/screenshot_taker.h"
#include "tools/sim/scripted_input.h"
#include "tools/sim/session_tray.h"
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

// The script as the program meets it once started: a screen size from the start is already
// the screen's when the program starts.
sim::Scenario ScriptAfterStart(const sim::Scenario& session) {
    sim::Scenario script = session;
    std::vector<sim::ScreenSizeEvent>& sizes = script.screenSizes;
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](const sim::ScreenSizeEvent& e) { return e.time <= 0.0; }),
                sizes.end());
    return script;
}

}  // namespace

SessionOutcome RunSession(QApplication& qtApp, const RunOptions& options, const sim::Scenario& scenario,
                          const fs::path& dataFolder, const std::string& name, const std::string& screenshotFolder) {
    const auto programStart = std::chrono::steady_clock::now();
    const cv::Size desktopSize(scenario.desktop.width, scenario.desktop.height);
    const sim::Scenario script = ScriptAfterStart(scenario);
    const sim::PenPath penPath(scenario.penPath, desktopSize);
    const double end = ScriptEnd(scenario, penPath);
    const double fps = scenario.timing.framesPerSecond;
    auto simTime = std::make_shared<std::atomic<double>>(0.0);
    auto now = [simTime] { return simTime->load(std::memory_order_acquire); };
    auto recorder = std::make_shared<sim::PointerRecorder>(penPath, desktopSize);
    auto meter = std::make_shared<sim::FrameMeter>();
    if (options.soak) {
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
    results.scenario = name;
    bool xtestMissing = false;

    ProgramEnvironment environment;
    environment.dataFolder = dataFolder;
    environment.singleInstance = false;
    environment.sysfsRoot = dataFolder / "sysfs";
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
        if (options.xtest) {
            auto xtest = std::make_unique<XTestPointerOutput>();
            if (xtest->Available()) {
                // Off-screen the program's screen is not the X server's: the desktop spans the
                // whole X screen unless a rectangle is given.
                XPointerReadback::Placement placement;
                if (options.penArea) placement.fixed = options.penArea->penScreen;
                placement.penMonitor = options.gui;
                placement.monitorName = options.monitor;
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
        input = std::make_unique<ScriptedInput>(parts.desktop, script, now);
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
        if (!screenshotFolder.empty()) {
            screenshots = std::make_unique<ScreenshotTaker>(
                screenshotFolder,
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

    // The screen the program starts on: as the run before left it, or the size the script
    // gives from its start.
    for (const sim::ScreenSizeEvent& size : scenario.screenSizes) {
        if (size.time <= 0.0) ChangeScreenResolution(size.width, size.height);
    }
    const int programCode = RunProgram(qtApp, environment);

    results.exitCode = programCode;
    results.seconds = now();
    results.pointer = recorder->Summarise();
    results.strokes = sim::SummariseStrokes(recorder->Moves(), recorder->Buttons(), penPath,
                                            kFallbackDoubleClickMs / 1000.0);
    results.frames = {meter->Delivered(), meter->Handled(), meter->Skipped()};
    results.track = sim::SummariseTrackTimes(meter->TrackMicroseconds());
    results.messagesShown = messages.Shown();
    results.dataFileProblems = CheckDataFolder(dataFolder);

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
        notes.push_back(std::to_string(screenshots->Saved().size()) + " screenshot(s) in " + screenshotFolder);
    }
    if (controller) outcome.startupSeconds = controller->SecondsToFirstWorkflow();
    outcome.results = std::move(results);
    return {std::move(outcome), penPath, recorder->Moves()};
}

}  // namespace zp::simtool
