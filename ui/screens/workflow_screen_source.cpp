/*
 * Adapts the Application and the PenWorkflows to the ScreenSource interface. Each override reads
 * one value through one of the two references it holds and converts it to the type the screens
 * use, with no caching, so every call sees the current state. Modes, texts, the status line and
 * window visibility come from the Application. The threshold channel, tuning step, client origin,
 * geometry, pattern and camera-to-screen mapping come from the workflows' context and feed.
 */
#include "ui/screens/workflow_screen_source.h"

#include "workflows/accuracy.h"

namespace zp {

ScreenModes WorkflowScreenSource::Modes() const {
    const ModeState& m = app_.Modes();
    // The three fields are loaded one after another, so a change between the loads can give a mix
    // of old and new values.
    return {m.mode.Load(), m.autoStep.Load(), m.manualStep.Load()};
}

std::string WorkflowScreenSource::Text(int32_t id) const { return app_.PreloadedText(id); }

DesktopRect WorkflowScreenSource::StatusLine() const { return app_.StatusLineRect(); }

void WorkflowScreenSource::RememberStatusText(const std::string& text) { app_.SetStatusLine(text); }

bool WorkflowScreenSource::MainWindowShown() const {
    Desktop& desktop = app_.GetDesktop();
    // Shown means visible and not minimised; a window that is visible but minimised answers false.
    return desktop.IsVisible() && !desktop.IsMinimized();
}

int32_t WorkflowScreenSource::ResponseVerdict() const { return app_.ResponseVerdict(); }

int32_t WorkflowScreenSource::ThresholdChannel() const { return ThresholdStage(workflows_.Context()).channel; }

int32_t WorkflowScreenSource::TuneStep() const { return workflows_.Context().param.tuneStep; }

QPoint WorkflowScreenSource::ClientOrigin() const {
    const cv::Point origin = workflows_.Context().host.ClientOrigin();
    return {origin.x, origin.y};
}

ScreenSizes WorkflowScreenSource::Sizes() const {
    const ScreenGeometry g = workflows_.Feed().Geometry();
    return {g.desktopWidth, g.desktopHeight, g.cameraWidth, g.cameraHeight, g.aspectFactor};
}

AlignmentPattern WorkflowScreenSource::Pattern() const { return workflows_.Feed().Pattern(); }

const ScreenFeed& WorkflowScreenSource::Feed() const { return workflows_.Feed(); }

cv::Rect WorkflowScreenSource::AlignmentRoi() const { return workflows_.Feed().Geometry().alignmentRoi; }

cv::Rect WorkflowScreenSource::TrackingRoi() const { return workflows_.Feed().Geometry().trackingRoi; }

cv::Mat WorkflowScreenSource::Threshold() const { return workflows_.Feed().Threshold(); }

cv::Point2f WorkflowScreenSource::CameraToScreen(cv::Point2f camera) const {
    // The geometry is copied once, so the model and the aspect factor used together come from the
    // same copy.
    const ScreenGeometry g = workflows_.Feed().Geometry();
    return zp::CameraToScreen(g.model, g.aspectFactor, camera);
}

}  // namespace zp
