#include "tools/sim/screen_resolution.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

namespace zp::simtool {

bool ChangeScreenResolution(int width, int height) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || screen->handle() == nullptr) return false;
    const QRect geometry(screen->geometry().topLeft(), QSize(width, height));
    // The off-screen platform keeps its own idea of the size; Qt and the program go by what the
    // window system reports, which is what a real mode switch changes.
    QWindowSystemInterface::handleScreenGeometryChange(screen->handle()->screen(), geometry, geometry);
    QWindowSystemInterface::flushWindowSystemEvents();
    return true;
}

}  // namespace zp::simtool
