#include "tools/program/program.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include <QThreadPool>

#include "app/app_runtime.h"
#include "app/data_folder.h"
#include "app/device_arrival_relay.h"
#include "capture/v4l2/system_device_calls.h"
#include "capture/v4l2/udev_video_monitor.h"
#include "capture/v4l2/v4l2_backend.h"
#include "platform/app_icon.h"
#include "platform/qt_desktop.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "settings/atomic_file.h"
#include "settings/autorun.h"
#include "text/language_module.h"
#include "tools/program/pointer_choice.h"
#include "tools/program/procedure_events.h"
#include "tools/program/program_screens.h"
#include "ui/qt_translations.h"
#include "workflows/pen_workflows.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// The data folder: the one given, else the program folder or the user's folder prepared from
// the installed defaults.
std::optional<fs::path> ChooseDataFolder(const fs::path& given, const fs::path& programFolder) {
    if (!given.empty()) {
        std::error_code error;
        if (fs::is_directory(given, error)) return fs::absolute(given, error);
        std::fprintf(stderr, "zorvanepen: no data folder: %s is not a folder\n", given.c_str());
        return std::nullopt;
    }
    DataFolderPlaces places;
    places.programFolder = programFolder;
    places.userDataFolder = DefaultUserDataFolder();
    places.installedDefaults = programFolder.parent_path() / "share" / "zorvanepen";
    std::string error;
    std::vector<std::string> problems;
    auto folder = PrepareDataFolder(places, error, &problems);
    if (!folder) std::fprintf(stderr, "zorvanepen: no data folder: %s\n", error.c_str());
    // The start-up then names the first file it cannot read in its message box.
    for (const std::string& problem : problems) std::fprintf(stderr, "zorvanepen: %s\n", problem.c_str());
    return folder;
}

// The data folder is the current directory while the program runs (every file is opened by
// bare name from it); the previous one comes back afterwards, for callers that run on.
class CurrentFolder {
public:
    bool Enter(const fs::path& folder) {
        std::error_code error;
        previous_ = fs::current_path(error);
        fs::current_path(folder, error);
        if (error) {
            std::fprintf(stderr, "zorvanepen: no data folder: %s\n", error.message().c_str());
            previous_.clear();
            return false;
        }
        return true;
    }
    ~CurrentFolder() {
        std::error_code ignored;
        if (!previous_.empty()) fs::current_path(previous_, ignored);
    }

private:
    fs::path previous_;
};

}  // namespace

int RunProgram(QApplication& qtApp, const ProgramEnvironment& environment) {
    (void)qtApp;  // the one QApplication: the statics below act on it
    QApplication::setWindowIcon(AppIcon());
    // Hiding the window into the tray must not end the program; only its exit paths do.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt hands parts of large image conversions and paints to its global pool, whose workers
    // end after 30 s idle and start again at the next alignment or light change. Kept, they
    // are the same threads (with the same memory) for the program's whole life.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    std::unique_ptr<SingleInstance> guard;
    if (environment.singleInstance) {
        guard = std::make_unique<SingleInstance>();
        switch (guard->Acquire()) {
            case SingleInstance::Outcome::First:
                break;
            case SingleInstance::Outcome::HandedOver:
            case SingleInstance::Outcome::OtherLoading:
                return 0;
            case SingleInstance::Outcome::Failed:
                std::fprintf(stderr, "zorvanepen: the single-instance lock is not available\n");
                break;
        }
    }

    const fs::path programFolder = QApplication::applicationDirPath().toStdString();
    const auto dataFolder = ChooseDataFolder(environment.dataFolder, programFolder);
    CurrentFolder currentFolder;
    if (!dataFolder || !currentFolder.Enter(*dataFolder)) return 0;
    // Temporary files of saves cut short by a crash or a kill.
    RemoveStaleTemporaries(*dataFolder);

    // Before anything keeps a text: the runtime's message functions read the active table.
    const StartupLanguage language = LoadStartupLanguage(*dataFolder);
    // Qt's own texts follow the pack in use; the built-in English needs nothing.
    if (language.packLoaded) InstallQtTranslations(language.code);

    QtDesktop desktop;
    SystemV4l2Calls deviceCalls;
    std::unique_ptr<DeviceBackend> backend =
        environment.makeBackend ? environment.makeBackend() : std::make_unique<V4l2Backend>(deviceCalls);
    PointerChoice pointerChoice;
    if (environment.makePointerOutput) {
        pointerChoice = {environment.makePointerOutput(), true};
    } else {
        pointerChoice = MakeDefaultPointerOutput(environment.uinputDevice);
    }
    std::unique_ptr<PointerOutput> pointer = std::move(pointerChoice.output);
    // The outputs map onto the pen screen; it is re-read at every display change. The output
    // lives in the runtime, which the desktop outlives, so the listener is cleared before.
    PointerOutput* pointerOutput = pointer.get();
    desktop.SetPenAreaListener([pointerOutput](const PenArea& area) { pointerOutput->SetPenArea(area); });

    DriverSetupPaths driverPaths;
    driverPaths.programFolder = programFolder;
    driverPaths.sysfsRoot = environment.sysfsRoot;
    // The driver package's files live in a folder of the user's data, never in the system.
    driverPaths.systemFolder = *dataFolder / "system";
    driverPaths.removeMachineAutorun = [] { RemoveAutorun(true); };

    auto runtime = std::make_unique<AppRuntime>(desktop, std::move(backend), std::move(driverPaths),
                                                WithPenWorkflows{std::move(pointer)});
    if (!language.code.empty()) runtime->App().SetLanguageCode(language.code);
    runtime->App().SetPointerUnavailable(!pointerChoice.movesPointer);
    runtime->App().SetStartedWithSession(environment.startedWithSession);
    ProcedureEvents events(runtime->Procedure());
    desktop.SetEvents(&events);
    InstallProgramScreens(desktop, *runtime);

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::Terminate, &desktop,
                     [&desktop](int) { desktop.EndSession(false); });
    ProgramParts parts{desktop, *runtime, *runtime->Pen()};
    if (guard) {
        QObject::connect(guard.get(), &SingleInstance::CommandReceived, &desktop,
                         [&desktop, &parts, &environment](quint32) {
                             desktop.BringForwardForSecondStart();
                             if (environment.onSecondStart) environment.onSecondStart(parts);
                         });
    }

    if (environment.beforeStart) environment.beforeStart(parts);

    // With the system's cameras, a camera plugged in while the program waits for it is noticed
    // at once.
    UdevVideoMonitor videoMonitor;
    if (!environment.makeBackend) RelayDeviceArrivals(videoMonitor, desktop);

    int code = 0;
    if (runtime->Start()) {
        // From now on a later start hands over to this one; before, it just ends.
        if (guard) guard->Listen();
        if (environment.afterStart) environment.afterStart(parts);
        code = QApplication::exec();
    }
    videoMonitor.Stop();
    if (environment.afterExit) environment.afterExit(parts, code);
    if (guard) guard->StopListening();
    desktop.SetEvents(nullptr);
    desktop.SetPenAreaListener({});
    desktop.SetScreenPainter({});  // it paints from the runtime's objects
    runtime.reset();
    return code;
}

}  // namespace zp
