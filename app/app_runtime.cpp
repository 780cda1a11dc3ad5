#include "app/app_runtime.h"

#include "app/waiting_workflows.h"

namespace zp {

AppRuntime::AppRuntime(Desktop& desktop, std::unique_ptr<DeviceBackend> backend,
                       DriverSetupPaths paths, std::unique_ptr<WorkflowPort> workflows)
    : desktop_(desktop),
      backend_(std::move(backend)),
      strings_(BuiltinStringTable()),
      presenter_(desktop),
      opener_(desktop),
      messages_(strings_, presenter_, &opener_),
      workflows_(workflows ? std::move(workflows) : std::make_unique<WaitingWorkflows>()) {
    appMessages_ = std::make_unique<UiTextMessages>(
        messages_,
        [this] {
            const AppRecords& r = app_->Records();
            const DesktopSize screen = app_->ScreenSize();
            return SystemAspectFigures{r.displayAspect.width, r.displayAspect.height, screen.width,
                                       screen.height};
        },
        [this] {
            const AlignmentRecord& a = app_->Records().alignment;
            return AccuracyFigures{a.grade, a.maxError.x, a.maxError.y, a.averageError.x,
                                   a.averageError.y, a.lostCorners, a.badCorners};
        });
    sensor_ = std::make_unique<CaptureSensorPort>(*backend_, desktop_, paramForCapture_,
                                                  *appMessages_, std::move(paths));
    app_ = std::make_unique<Application>(AppPorts{desktop_, *appMessages_, *sensor_, *workflows_});
}

AppRuntime::~AppRuntime() {
    if (app_ && !app_->IsShutDown()) app_->Shutdown();
    app_.reset();
    sensor_.reset();
}

bool AppRuntime::Start() {
    if (!app_->LoadParameters()) return false;
    paramForCapture_ = app_->Records().param;
    messages_.SetProductName(app_->ProductName());
    return app_->CreateMainWindow();
}

}  // namespace zp
