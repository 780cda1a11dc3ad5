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
#include "app/desktop.h"
#include "app/desktop_message_presenter.h"
#include "app/forwarding_workflows.h"
#include "app/text_messages.h"
#include "capture/device_backend.h"
#include "capture/driver_setup.h"
#include "capture/sensor_identity.h"
#include "text/messages.h"
#include "text/string_table.h"
#include "workflows/pointer_output.h"
#include "workflows/workflow_port.h"

namespace zp {

class PenWorkflowHost;
class PenWorkflows;

// Asks for the real pen workflows, moving the pointer through `pointer` (null: nowhere).
struct WithPenWorkflows {
    std::unique_ptr<PointerOutput> pointer;
};

class AppRuntime {
public:
    // workflows: null for workflows that only wait.
    AppRuntime(Desktop& desktop, std::unique_ptr<DeviceBackend> backend, DriverSetupPaths paths,
               std::unique_ptr<WorkflowPort> workflows = nullptr);
    // The pen workflows on this runtime's application and capture. Build it on the main thread
    // with the data folder as the current directory (the alignment files are written there).
    AppRuntime(Desktop& desktop, std::unique_ptr<DeviceBackend> backend, DriverSetupPaths paths,
               WithPenWorkflows pen);
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    // The parameter record (current folder), then the main window and everything after it.
    bool Start();

    Application& App() { return *app_; }
    WindowProcedure& Procedure() { return app_->Procedure(); }
    Messages& MessageFunctions() { return messages_; }
    CaptureSensorPort& Sensor() { return *sensor_; }
    // Null unless built WithPenWorkflows.
    PenWorkflows* Pen();
    PenWorkflowHost* Host();

private:
    struct PenParts;

    // A camera chosen at start-up in place of the missing sensor becomes the record's sensor.
    bool SaveSensorIdentity(const SensorIdentity& identity);

    Desktop& desktop_;
    std::unique_ptr<DeviceBackend> backend_;
    const StringTable& strings_;
    DesktopMessagePresenter presenter_;
    DesktopDocumentOpener opener_;
    Messages messages_;
    std::unique_ptr<TextMessages> appMessages_;
    std::unique_ptr<WorkflowPort> workflows_;
    ForwardingWorkflows forwarding_;  // what the Application holds
    std::unique_ptr<CaptureSensorPort> sensor_;
    std::unique_ptr<Application> app_;
    ParamRecord paramForCapture_;
    std::unique_ptr<PenParts> pen_;
};

}  // namespace zp
