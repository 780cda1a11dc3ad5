#include "tools/program/ui_seams.h"

#include "app/app_runtime.h"
#include "platform/qt_desktop.h"
#include "workflows/pen_workflows.h"

// Seam: the two ui parts come from their own libraries; until one exists the program runs with
// the desktop's plain defaults for it (no dialogs or tray, the desktop's own screen drawing).
#if __has_include("ui/desktop_integration.h")
#include "ui/desktop_integration.h"
#define ZP_HAVE_DESKTOP_INTEGRATION 1
#endif
#if __has_include("ui/screens/workflow_screens.h")
#include "ui/screens/workflow_screens.h"
#define ZP_HAVE_WORKFLOW_SCREENS 1
#endif

namespace zp {

InstalledScreens InstallProgramScreens(QtDesktop& desktop, AppRuntime& runtime) {
    InstalledScreens installed;
#ifdef ZP_HAVE_DESKTOP_INTEGRATION
    InstallDesktopIntegration(desktop, runtime);
    installed.desktopIntegration = true;
#endif
#ifdef ZP_HAVE_WORKFLOW_SCREENS
    if (PenWorkflows* workflows = runtime.Pen()) {
        desktop.SetScreenPainter(MakeWorkflowScreenPainter(runtime.App(), *workflows));
        installed.workflowScreens = true;
    }
#endif
    (void)desktop;
    (void)runtime;
    return installed;
}

}  // namespace zp
