/*
 * Builds the runtime's parts in dependency order: the string table feeds the presenter and message
 * functions, those feed TextMessages, and the capture sensor port and Application are built on
 * them. The Application reaches workflows only through ForwardingWorkflows, whose target is the
 * given or waiting workflows, or the pen workflows once the second constructor adds PenParts.
 * Start must follow construction; it loads the parameter record, hands a copy to the capture and
 * then creates the main window. The destructor shuts the Application down before releasing the
 * parts in reverse order.
 */
#include "app/app_runtime.h"

#include <filesystem>

#include "app/pen_workflow_host.h"
#include "app/waiting_workflows.h"
#include "settings/data_files.h"
#include "settings/param_fields.h"
#include "text/language_module.h"
#include "workflows/capture_sensor_tuning.h"
#include "workflows/pen_workflows.h"

namespace zp {

// What the pen workflows work on beyond the Application's records and the capture's frame.
struct AppRuntime::PenParts {
    // Members initialise in declaration order, so model, pattern, aspect, files, tuning, feed and
    // pointer exist before the workflow context refers to them; a null pointer output is replaced
    // by NullPointerOutput so the context always gets a usable output.
    PenParts(Application& app, Desktop& desktop, AppMessages& messages, const Messages& text,
             CaptureSensorPort& sensor, std::unique_ptr<PointerOutput> pointerOutput)
        : host(app, desktop, messages, text),
          aspect(host),
          files(std::filesystem::current_path()),
          tuning(sensor.Capture()),
          pointer(pointerOutput ? std::move(pointerOutput) : std::make_unique<NullPointerOutput>()),
          workflows(WorkflowContext{sensor.Frame(), sensor.Finder(), model, pattern, aspect,
                                    app.Records().displayAspect, app.Records().alignment,
                                    app.Records().lenses, files, app.Records().param,
                                    app.Records().screenCorrection, tuning, host, feed, *pointer}) {}

    PenWorkflowHost host;
    CameraModel model;
    AlignmentPattern pattern;
    DisplayAspectState aspect;
    FolderAlignmentFiles files;
    CaptureSensorTuning tuning;
    ScreenFeed feed;
    std::unique_ptr<PointerOutput> pointer;
    PenWorkflows workflows;
};

AppRuntime::AppRuntime(Desktop& desktop, std::unique_ptr<DeviceBackend> backend,
                       DriverSetupPaths paths, std::unique_ptr<WorkflowPort> workflows)
    : desktop_(desktop),
      backend_(std::move(backend)),
      strings_(ActiveStringTable()),  // the language pack loaded at start-up, if any
      presenter_(desktop),
      opener_(desktop),
      messages_(strings_, presenter_, &opener_),
      workflows_(workflows ? std::move(workflows) : std::make_unique<WaitingWorkflows>()) {
    // Until pen workflows are added, forwarding goes to the passed workflows, or to
    // WaitingWorkflows when none were given.
    forwarding_.SetTarget(workflows_.get());
    // A box takes the user's attention, so a pen button held down must not stay down under it.
    presenter_.SetBeforeBox([this] { forwarding_.PointerReleaseButtons(); });
    // Both figure callbacks dereference app_, which is assigned only further down, so they are
    // usable only after construction has finished.
    appMessages_ = std::make_unique<TextMessages>(
        messages_,
        [this] {
            // The aspect the mapping uses, which the display-aspect file need not hold (a
            // restored alignment brings its own).
            const DisplayAspectInUse aspect = app_->CurrentDisplayAspect();
            const DesktopSize screen = app_->ScreenSize();
            return SystemAspectFigures{aspect.width, aspect.height, screen.width, screen.height};
        },
        [this] {
            const AlignmentRecord& a = app_->Records().alignment;
            return AccuracyFigures{a.grade, a.maxError.x, a.maxError.y, a.averageError.x,
                                   a.averageError.y, a.lostCorners, a.badCorners};
        });
    // paramForCapture_ still holds its default here; Start and SaveSensorIdentity assign it later.
    sensor_ = std::make_unique<CaptureSensorPort>(*backend_, desktop_, paramForCapture_,
                                                  *appMessages_, std::move(paths));
    // The Application gets the forwarder, not workflows_ itself, so the target can be switched
    // without rebuilding it.
    app_ = std::make_unique<Application>(AppPorts{desktop_, *appMessages_, *sensor_, forwarding_});
    appMessages_->SetCameraChooser([this](const std::vector<std::string>& cameras) {
        return static_cast<int32_t>(desktop_.ChooseFromList(strings_.Text(text_id::kChooseSensorTitle),
                                                            strings_.Text(text_id::kChooseSensorText), cameras,
                                                            strings_.Text(text_id::kChooseSensorOk),
                                                            strings_.Text(text_id::kChooseSensorCancel)));
    });
    sensor_->SetTextLookup([this](int32_t id) { return strings_.Text(id); });
    // The sensor port calls this to keep a camera picked at start-up as the record's sensor.
    sensor_->SetIdentitySaver([this](const SensorIdentity& identity) { return SaveSensorIdentity(identity); });
}

bool AppRuntime::SaveSensorIdentity(const SensorIdentity& identity) {
    // The record as read at start-up with the camera's identity; written whole and atomically,
    // so a failure leaves the old one in place.
    ParamRecord updated = app_->Records().param;
    // Changes go to a copy, and && skips the second field when the first is refused, so a refused
    // value or failed write leaves the held records untouched.
    const bool fits = SetParamField(updated, "sensorVidPid", identity.vidPid) == FieldStatus::Ok &&
                      SetParamField(updated, "sensorUserName", identity.userName) == FieldStatus::Ok;
    if (!fits || WriteParamRecord(kParamFileName, updated) != FileResult::Ok) {
        appMessages_->ShowFileError(kParamFileName);
        return false;
    }
    // Only a written file updates both the application's record and the capture's copy, keeping
    // them equal to the file.
    app_->Records().param = updated;
    paramForCapture_ = updated;
    return true;
}

// Delegating with null workflows installs WaitingWorkflows first; the forwarder is then retargeted
// to the pen workflows.
AppRuntime::AppRuntime(Desktop& desktop, std::unique_ptr<DeviceBackend> backend,
                       DriverSetupPaths paths, WithPenWorkflows pen)
    : AppRuntime(desktop, std::move(backend), std::move(paths)) {
    // PenParts needs app_ and sensor_, which exist only once the delegated constructor has
    // finished.
    pen_ = std::make_unique<PenParts>(*app_, desktop_, *appMessages_, messages_, *sensor_,
                                      std::move(pen.pointer));
    forwarding_.SetTarget(&pen_->workflows);
}

PenWorkflows* AppRuntime::Pen() { return pen_ ? &pen_->workflows : nullptr; }

PenWorkflowHost* AppRuntime::Host() { return pen_ ? &pen_->host : nullptr; }

AppRuntime::~AppRuntime() {
    // Shutdown stops capture, so no step runs in the workflows when they go.
    if (app_ && !app_->IsShutDown()) app_->Shutdown();
    // The forwarder is cleared before pen_ goes so the Application cannot reach freed workflows;
    // pen_ is released before app_ and sensor_ because its context refers to their records and
    // frame.
    forwarding_.SetTarget(nullptr);
    pen_.reset();
    app_.reset();
    sensor_.reset();
}

bool AppRuntime::Start() {
    if (!app_->LoadParameters()) return false;
    // Copied only after the record loaded successfully; the product name is set before the window
    // so messages from window creation on carry it.
    paramForCapture_ = app_->Records().param;
    messages_.SetProductName(app_->ProductName());
    return app_->CreateMainWindow();
}

}  // namespace zp
