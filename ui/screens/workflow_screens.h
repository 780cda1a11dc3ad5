// The screens the main window and the overlay window show while the pen workflows run: auto
// alignment, manual alignment, tracking, the dimmed pattern of idle mode and the gain overlay.
// The splash stays with the desktop layer.
//
// Install the result with QtDesktop::SetScreenPainter. The painter keeps references to both
// objects, which must outlive it; it is called on the main thread only.
#pragma once

#include <memory>

#include <QRect>

#include "app/application.h"
#include "platform/qt_canvas.h"
#include "ui/screens/screen_source.h"
#include "ui/screens/screen_tools.h"
#include "workflows/pen_workflows.h"

class QPainter;

namespace zp {

ScreenPainter MakeWorkflowScreenPainter(Application& app, PenWorkflows& workflows);

// The same painter over any screen source (tests, tools).
ScreenPainter MakeScreenPainter(std::shared_ptr<ScreenSource> source);

// One screen; background is the mode background, used where nothing else covers the client.
void PaintWorkflowScreen(QPainter& painter, const QRect& client, ScreenKind screen, PaintColour background,
                         ScreenSource& source, ScreenTools& tools);

}  // namespace zp
