#include "tools/program/program_screens.h"

#include "app/app_runtime.h"
#include "platform/qt_desktop.h"
#include "ui/desktop_integration.h"
#include "ui/screens/workflow_screens.h"
#include "workflows/pen_workflows.h"

namespace zp {

void InstallProgramScreens(QtDesktop& desktop, AppRuntime& runtime) {
    InstallDesktopIntegration(desktop, runtime);
    // Without the pen workflows (no sensor) the desktop keeps its own plain screen drawing.
    if (PenWorkflows* workflows = runtime.Pen()) {
        desktop.SetScreenPainter(MakeWorkflowScreenPainter(runtime.App(), *workflows));
    }
}

}  // namespace zp
