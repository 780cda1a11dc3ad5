// Everything the desktop program needs behind its Qt layer, wired together: string table,
// message functions, capture on a device backend, the workflows and the Application.
//
// The executable does, after Qt is up and the single-instance guard let it through:
//     zp::AppRuntime runtime(desktop, std::move(backend), paths);
//     if (!runtime.Start()) return 0;          // the reason has been shown
//     int code = qtApp.exec();                 // Desktop::PostQuit ends it
//     return code;                             // runtime's destructor releases the rest
// The Qt layer feeds runtime.Procedure() with every event of the main window.
#pragma once

#include <memory>
#include <string>

#include "app/application.h"
#include "app/capture_sensor_port.h"
#include "app/desktop_message_presenter.h"
#include "app/ui_text_messages.h"
#include "app/workflow_port.h"
#include "capture/device_backend.h"
#include "capture/driver_setup.h"
#include "platform/desktop.h"
#include "ui/text/messages.h"
#include "ui/text/string_table.h"

namespace zp {

class AppRuntime {
public:
    // workflows: null for workflows that only wait.
    AppRuntime(Desktop& desktop, std::unique_ptr<DeviceBackend> backend, DriverSetupPaths paths,
               std::unique_ptr<WorkflowPort> workflows = nullptr);
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    // The parameter record (current folder), then the main window and everything after it.
    bool Start();

    Application& App() { return *app_; }
    WindowProcedure& Procedure() { return app_->Procedure(); }
    Messages& MessageFunctions() { return messages_; }
    CaptureSensorPort& Sensor() { return *sensor_; }

private:
    Desktop& desktop_;
    std::unique_ptr<DeviceBackend> backend_;
    const StringTable& strings_;
    DesktopMessagePresenter presenter_;
    DesktopDocumentOpener opener_;
    Messages messages_;
    std::unique_ptr<UiTextMessages> appMessages_;
    std::unique_ptr<WorkflowPort> workflows_;
    std::unique_ptr<CaptureSensorPort> sensor_;
    std::unique_ptr<Application> app_;
    ParamRecord paramForCapture_;
};

}  // namespace zp
