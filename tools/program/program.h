// The desktop program as a function, so that the real executable (V4L2 sensor, XTest pointer)
// and the simulator's full run (simulated sensor, recording pointer, scripted answers) start
// exactly the same program: data folder, language, single-instance guard, desktop, application,
// pen workflows, dialogs, tray, screens, then the event loop.
#pragma once

#include <QApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "capture/device_backend.h"
#include "workflows/pointer_output.h"

namespace zp {

class AppRuntime;
class PenWorkflows;
class QtDesktop;

// What a running program is made of, for the hooks below (all owned by RunProgram).
struct ProgramParts {
    QtDesktop& desktop;
    AppRuntime& runtime;
    PenWorkflows& workflows;
};

struct ProgramEnvironment {
    // The sensor's backend. Null: the V4L2 backend on the system's devices.
    std::function<std::unique_ptr<DeviceBackend>()> makeBackend;
    // Where the pointer moves go. Null: XTest on an X11 display, else a uinput absolute
    // pointer when /dev/uinput is writable, else nowhere.
    std::function<std::unique_ptr<PointerOutput>()> makePointerOutput;
    // The data folder. Empty: the executable's folder when it holds the parameter record,
    // else the user's data folder filled from the installed defaults.
    std::filesystem::path dataFolder;
    // The uinput device file the default pointer output tries.
    std::string uinputDevice = "/dev/uinput";
    // Started by the session's autostart entry (its --autostart option): a camera not plugged in
    // yet is waited for in the tray instead of ending the start with 10011.
    bool startedWithSession = false;
    // The single-instance guard (the simulator runs beside a real program without it).
    bool singleInstance = true;
    // Where the sensor's USB and HID devices are looked up (tests use a folder of their own).
    std::filesystem::path sysfsRoot = "/sys";
    // After the desktop and the application exist, before start-up shows anything: install
    // scripted answers, screen capture and the like.
    std::function<void(ProgramParts&)> beforeStart;
    // After start-up succeeded, just before the event loop.
    std::function<void(ProgramParts&)> afterStart;
    // A later start handed over and the window was brought forward (single instance only).
    std::function<void(ProgramParts&)> onSecondStart;
    // After the event loop ended, before anything is released (read results here).
    std::function<void(ProgramParts&, int exitCode)> afterExit;
};

// Runs the program in the given QApplication and returns the process exit code (0 on every
// exit path of the program, as the desktop expects).
int RunProgram(QApplication& qtApp, const ProgramEnvironment& environment);

}  // namespace zp
