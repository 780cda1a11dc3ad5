// The Qt side of the program above the desktop: dialogs, tray and button test, and the
// workflow screens.
#pragma once

namespace zp {

class AppRuntime;
class QtDesktop;

void InstallProgramScreens(QtDesktop& desktop, AppRuntime& runtime);

}  // namespace zp
