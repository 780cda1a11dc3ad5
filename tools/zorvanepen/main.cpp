// zorvanepen: the desktop program. It takes no options of its own; Qt's standard ones (such as
// -platform) still work.
#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/app_runtime.h"
#include "app/data_folder.h"
#include "capture/v4l2/system_device_calls.h"
#include "capture/v4l2/v4l2_backend.h"
#include "platform/app_icon.h"
#include "platform/qt_desktop.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "settings/autorun.h"
#include "tools/zorvanepen/procedure_events.h"

namespace {

namespace fs = std::filesystem;

// The data folder becomes the current directory; every file is opened by bare name from it.
bool EnterDataFolder(const fs::path& programFolder) {
    zp::DataFolderPlaces places;
    places.programFolder = programFolder;
    places.userDataFolder = zp::DefaultUserDataFolder();
    places.installedDefaults = programFolder.parent_path() / "share" / "zorvanepen";
    std::string error;
    const auto folder = zp::PrepareDataFolder(places, error);
    std::error_code changeError;
    if (folder) {
        fs::current_path(*folder, changeError);
    }
    if (!folder || changeError) {
        std::fprintf(stderr, "zorvanepen: no data folder: %s\n",
                     folder ? changeError.message().c_str() : error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvanepen"));
    QApplication::setWindowIcon(zp::AppIcon());
    // Hiding the window into the tray must not end the program; only its exit paths do.
    QApplication::setQuitOnLastWindowClosed(false);

    zp::SingleInstance guard;
    switch (guard.Acquire()) {
        case zp::SingleInstance::Outcome::First:
            break;
        case zp::SingleInstance::Outcome::HandedOver:
        case zp::SingleInstance::Outcome::OtherLoading:
            return 0;
        case zp::SingleInstance::Outcome::Failed:
            std::fprintf(stderr, "zorvanepen: the single-instance lock is not available\n");
            break;
    }

    const fs::path programFolder = QApplication::applicationDirPath().toStdString();
    if (!EnterDataFolder(programFolder)) {
        return 0;
    }

    zp::QtDesktop desktop;
    zp::SystemV4l2Calls deviceCalls;
    zp::DriverSetupPaths driverPaths;
    driverPaths.programFolder = programFolder;
    // The driver package's files live in a folder of the user's data, never in the system.
    driverPaths.systemFolder = fs::current_path() / "system";
    driverPaths.removeMachineAutorun = [] { zp::RemoveAutorun(true); };

    auto runtime = std::make_unique<zp::AppRuntime>(
        desktop, std::make_unique<zp::V4l2Backend>(deviceCalls), std::move(driverPaths));
    zp::ProcedureEvents events(runtime->Procedure());
    desktop.SetEvents(&events);

    zp::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &zp::TerminationSignals::Terminate, &desktop,
                     [&desktop](int) { desktop.EndSession(false); });
    QObject::connect(&guard, &zp::SingleInstance::CommandReceived, &desktop,
                     [&desktop](quint32) { desktop.BringForwardForSecondStart(); });

    int code = 0;
    if (runtime->Start()) {
        // From now on a later start hands over to this one; before, it just ends.
        guard.Listen();
        code = QApplication::exec();
    }
    guard.StopListening();
    desktop.SetEvents(nullptr);
    runtime.reset();
    return code;
}
