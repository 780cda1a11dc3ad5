// Renders what the virtual camera sees: the desktop picture on the screen plane, the dim wall
// around it, optical blur, hot spots, room light, occluders in front of it all, the sensor's
// response and the pen's spot (hidden where an occluder stands).
#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "sim/camera_response.h"
#include "sim/occluder_layer.h"
#include "sim/pen_hand.h"
#include "sim/pen_path.h"
#include "sim/scenario.h"
#include "sim/virtual_camera.h"

namespace zp::sim {

struct FrameTruth {
    double time = 0.0;
    PenState pen;                 // true screen state of the pen
    bool penVisible = false;      // lit, in front of the camera and inside the picture
    cv::Point2d penCamera;        // its projection (upright picture)
};

class SceneRenderer {
public:
    explicit SceneRenderer(const Scenario& scenario);

    // The desktop picture (BGR, 8 bits). A new size is a new desktop: the maps are rebuilt.
    // The same picture again keeps the cached radiance.
    void SetScreen(const cv::Mat& bgr);
    // Frames of another size see through the same lens at a scaled resolution.
    void SetFrameSize(cv::Size size);

    cv::Size FrameSize() const { return frameSize_; }
    cv::Size DesktopSize() const { return desktop_; }
    const CameraGeometry& Geometry() const { return geometry_; }

    // Builds what the next frame needs now (the maps take a moment after a size change, and
    // sampling the screen a few milliseconds after a picture change).
    void Prepare();

    // A hand that may take the pen off its scripted path (none: the path alone).
    void SetPenHand(std::shared_ptr<const PenHand> hand) { hand_ = std::move(hand); }

    // Ambient light at a time, after the scripted light changes.
    double AmbientAt(double seconds) const;
    FrameTruth TruthAt(double seconds) const;

    // Radiance the camera receives (CV_32FC3, upright), before the sensor. Everything but the
    // room light stays the same while the picture, the pose and the frame size do, so it is
    // sampled once and kept; each frame adds the ambient light to the kept image.
    cv::Mat RenderRadiance(double seconds);
    // Off: every frame samples the screen again (the reference the kept image is checked
    // against). On by default.
    void SetRadianceCache(bool enabled);
    // The finished frame, upright, CV_8UC3 BGR.
    cv::Mat Render(uint64_t frameIndex, double seconds, const SensorSettings& settings,
                   FrameTruth* truth = nullptr);

    // The pen's light alone, in 8-bit steps (CV_32FC3), for a spot at a camera position.
    cv::Mat PenLayer(cv::Point2d camera) const;

private:
    void Rebuild();
    void PrepareScreen();
    // The screen picture through lens, blur and hot spots, without the room light.
    cv::Mat SampleScene() const;

    Scenario scenario_;
    PenPath pen_;
    std::shared_ptr<const PenHand> hand_;
    cv::Size desktop_;
    cv::Size frameSize_;
    cv::Mat screenPicture_; // the desktop picture last given (8 bits), to spot repeats
    cv::Mat screenLinear_;  // CV_32FC3 radiance of the desktop picture
    cv::Mat screenSampled_; // the same, shrunk so that samples do not skip pixels
    CameraGeometry geometry_;
    ScreenMaps maps_;       // into screenSampled_
    OccluderLayer occluders_;
    cv::Mat fixedMap1_, fixedMap2_;  // the same in the faster fixed-point form
    double shrink_ = 1.0;   // desktop pixels per pixel of screenSampled_
    cv::Mat sceneRadiance_; // SampleScene's result for the current picture, pose and size
    bool dirty_ = true;
    bool screenChanged_ = true;
    bool cacheEnabled_ = true;
};

}  // namespace zp::sim
