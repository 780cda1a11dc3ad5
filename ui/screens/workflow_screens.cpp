/*
 * Picks and paints one screen of the pen workflows, and wraps that choice in a ScreenPainter
 * closure. PaintWorkflowScreen dispatches on the ScreenKind to the pattern drawer or to the auto,
 * manual, tracking or gain painter, and each of these returns at once. MakeScreenPainter gives the
 * closure shared ownership of the source and of one ScreenTools made per painter, so those tools
 * persist from call to call.
 */
#include "ui/screens/workflow_screens.h"

#include <utility>

#include <QPainter>

#include "ui/screens/auto_screen.h"
#include "ui/screens/gain_overlay.h"
#include "ui/screens/manual_screen.h"
#include "ui/screens/tracking_screen.h"
#include "ui/screens/workflow_screen_source.h"

namespace zp {

void PaintWorkflowScreen(QPainter& painter, const QRect& client, ScreenKind screen, PaintColour background,
                         ScreenSource& source, ScreenTools& tools) {
    switch (screen) {
        case ScreenKind::PatternDimmed:
            tools.patterns.Draw(painter, source.Pattern(), client, source.ClientOrigin(), true);
            return;
        case ScreenKind::AutoAlign:
            PaintAutoScreen(painter, client, source, tools);
            return;
        case ScreenKind::ManualAlign:
            PaintManualScreen(painter, client, source, tools);
            return;
        case ScreenKind::Tracking:
            PaintTrackingScreen(painter, client, source);
            return;
        case ScreenKind::GainOverlay:
            PaintGainOverlay(painter, client, source);
            return;
        case ScreenKind::Splash:
            break;  // the desktop layer draws the splash itself
    }
    // Reached only for Splash, or for a kind the switch does not list; the mode background then
    // covers the whole client.
    painter.fillRect(client, ToQColor(background));
}

ScreenPainter MakeScreenPainter(std::shared_ptr<ScreenSource> source) {
    auto tools = std::make_shared<ScreenTools>();
    return [source = std::move(source), tools](QPainter& painter, const QRect& client, ScreenKind screen,
                                               PaintColour background) {
        PaintWorkflowScreen(painter, client, screen, background, *source, *tools);
    };
}

ScreenPainter MakeWorkflowScreenPainter(Application& app, PenWorkflows& workflows) {
    return MakeScreenPainter(std::make_shared<WorkflowScreenSource>(app, workflows));
}

}  // namespace zp
