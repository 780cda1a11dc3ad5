// The Qt side of the program above the desktop: dialogs, tray and button test, and the
// workflow screens. Each part is installed once its library is part of the build.
#pragma once

namespace zp {

class AppRuntime;
class QtDesktop;

// True for each part that was installed.
struct InstalledScreens {
    bool desktopIntegration = false;
    bool workflowScreens = false;
};

InstalledScreens InstallProgramScreens(QtDesktop& desktop, AppRuntime& runtime);

}  // namespace zp
