// The screens' view of the running program: the Application's mode state, status line and
// texts, and the pen workflows' pattern, frame record and screen feed.
#pragma once

#include "app/application.h"
#include "ui/screens/screen_source.h"
#include "workflows/pen_workflows.h"

namespace zp {

class WorkflowScreenSource final : public ScreenSource {
public:
    WorkflowScreenSource(Application& app, PenWorkflows& workflows) : app_(app), workflows_(workflows) {}

    ScreenModes Modes() const override;
    std::string Text(int32_t id) const override;
    DesktopRect StatusLine() const override;
    void RememberStatusText(const std::string& text) override;
    bool MainWindowShown() const override;
    int32_t ResponseVerdict() const override;
    int32_t ThresholdChannel() const override;
    int32_t TuneStep() const override;
    QPoint ClientOrigin() const override;
    ScreenSizes Sizes() const override;
    AlignmentPattern Pattern() const override;
    const ScreenFeed& Feed() const override;
    cv::Rect AlignmentRoi() const override;
    cv::Rect TrackingRoi() const override;
    cv::Mat Threshold() const override;
    cv::Point2f CameraToScreen(cv::Point2f camera) const override;

private:
    Application& app_;
    PenWorkflows& workflows_;
};

}  // namespace zp
