// What the workflow screens read while they paint, behind one narrow interface: the mode and
// step numbers, the preloaded status texts, the status line, the alignment pattern, the desktop
// and camera sizes, and the copies the workflows publish in their screen feed. The program
// reads them from the Application and the pen workflows (workflow_screen_source.h); tests fill
// a fake.
//
// Everything here is read on the main thread during a paint. The frame the sensor delivered is
// never reachable from here: the camera preview comes from the feed's copy.
#pragma once

#include <cstdint>
#include <string>

#include <QPoint>
#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "app/desktop.h"
#include "board/alignment_pattern.h"
#include "workflows/screen_feed.h"

namespace zp {

struct ScreenModes {
    int32_t mode = 0;
    int32_t autoStep = 0;
    int32_t manualStep = 0;
};

// Sizes the screens lay out with: the desktop and camera sizes of the display-aspect state and
// its factor (0 counts as 1).
struct ScreenSizes {
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    int32_t cameraWidth = 320;
    int32_t cameraHeight = 240;
    float aspectFactor = 1.0f;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    virtual ScreenModes Modes() const = 0;
    // A preloaded status text (20200-20208, 20210, 20300, 20306, 10027); empty when unknown.
    virtual std::string Text(int32_t id) const = 0;
    // The status line in client coordinates, right and bottom exclusive.
    virtual DesktopRect StatusLine() const = 0;
    // The status text buffer: the text last shown in the status line.
    virtual void RememberStatusText(const std::string& text) = 0;
    // The main window is visible and not minimised.
    virtual bool MainWindowShown() const = 0;
    // The last response verdict remembered in tracking: 0 none, 1 slow, 2 normal.
    virtual int32_t ResponseVerdict() const = 0;
    // The channel of the threshold stage set of the chosen gain level (0 blue, 1 green, 2 red).
    virtual int32_t ThresholdChannel() const = 0;
    // The tuning block's step; its sign gives the sweep's direction.
    virtual int32_t TuneStep() const = 0;
    // Screen position of the main window's client area.
    virtual QPoint ClientOrigin() const = 0;
    virtual ScreenSizes Sizes() const = 0;
    // The pattern as the workflows last published it: a copy, whole, whatever the capture
    // thread is doing meanwhile.
    virtual AlignmentPattern Pattern() const = 0;
    virtual const ScreenFeed& Feed() const = 0;
    // Camera rectangles of the frame record.
    virtual cv::Rect AlignmentRoi() const = 0;
    virtual cv::Rect TrackingRoi() const = 0;
    // The spot threshold image gain finding built (255 marks an excluded pixel), as it
    // published it: the image handed out is never written again.
    virtual cv::Mat Threshold() const = 0;
    // Camera point to screen point: the camera model and the display-aspect divide.
    virtual cv::Point2f CameraToScreen(cv::Point2f camera) const = 0;
};

}  // namespace zp
