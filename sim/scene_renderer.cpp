/*
 * Renders the simulated camera's frames. The desktop picture is turned into linear radiance
 * through the display curve, remapped onto camera pixels through precomputed tables, area-averaged
 * from the supersampled grid, blurred, and given hot spots; ambient light, occluders and the lit
 * pen are then added before the sensor response. Geometry and maps are rebuilt lazily while dirty_
 * is set. The sampled scene radiance is cached and dropped on any change of screen picture, frame
 * size, cache setting or geometry. Prepare lets a caller do the sampling ahead of Render.
 */
#include "sim/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace zp::sim {

namespace {

// Each pen pixel is tested on an 8 x 8 grid, so its coverage comes in steps of 1/64.
constexpr int kPenSubsamples = 8;

}  // namespace

SceneRenderer::SceneRenderer(const Scenario& scenario)
    : scenario_(scenario),
      desktop_(scenario.desktop.width, scenario.desktop.height),
      frameSize_(scenario.lens.width, scenario.lens.height) {
    // The pen path depends on the desktop size and is rebuilt in SetScreen when a picture of
    // another size arrives.
    pen_ = PenPath(scenario.penPath, desktop_);
    // Starts from a black desktop so that the screen images exist before any picture is set.
    SetScreen(cv::Mat(desktop_, CV_8UC3, cv::Scalar(0, 0, 0)));
}

void SceneRenderer::SetScreen(const cv::Mat& bgr) {
    CV_Assert(bgr.type() == CV_8UC3 && !bgr.empty());
    if (bgr.size() != desktop_) {
        desktop_ = bgr.size();
        pen_ = PenPath(scenario_.penPath, desktop_);
        dirty_ = true;
    } else if (!screenPicture_.empty() && cv::norm(bgr, screenPicture_, cv::NORM_INF) == 0.0) {
        return;  // a source that reports every grab as new: nothing to sample again
    }
    bgr.copyTo(screenPicture_);
    // Maps each 8-bit value to linear radiance as luminance x (v/255)^gamma; for example 128 with
    // gamma 2.2 and luminance 1 gives about 0.22. The float table makes screenLinear_ a 3-channel
    // float image.
    cv::Mat lut(1, 256, CV_32FC1);
    for (int i = 0; i < 256; ++i) {
        lut.at<float>(0, i) = static_cast<float>(scenario_.response.screenLuminance *
                                                 std::pow(i / 255.0, scenario_.response.screenGamma));
    }
    cv::Mat lut3;
    cv::merge(std::vector<cv::Mat>{lut, lut, lut}, lut3);
    cv::LUT(bgr, lut3, screenLinear_);
    screenChanged_ = true;
    sceneRadiance_.release();
}

void SceneRenderer::SetFrameSize(cv::Size size) {
    // Only an actual change invalidates the geometry, so repeated calls with the same size cost
    // nothing.
    if (size != frameSize_) {
        frameSize_ = size;
        dirty_ = true;
        sceneRadiance_.release();
    }
}

void SceneRenderer::SetRadianceCache(bool enabled) {
    cacheEnabled_ = enabled;
    sceneRadiance_.release();
}

void SceneRenderer::Rebuild() {
    geometry_ = MakeGeometry(scenario_, frameSize_, desktop_);
    maps_ = BuildScreenMaps(geometry_, scenario_.response.supersample);
    // A sample that spans several desktop pixels would alias under bilinear sampling, so the
    // picture is shrunk (area-averaged) until a sample spans about one pixel.
    const double samplesOnScreen =
        maps_.coverage * maps_.mapX.rows * static_cast<double>(maps_.mapX.cols);
    // Desktop pixels per on-screen sample, per axis. Example: a 2,073,600-pixel desktop met by
    // 345,600 on-screen samples gives sqrt(6) ≈ 2.45, so shrink_ becomes 2. With no sample on
    // screen the footprint is 1.
    const double footprint =
        samplesOnScreen > 0 ? std::sqrt(desktop_.area() / samplesOnScreen) : 1.0;
    // Floor keeps the factor whole and at least 1, so the picture is never enlarged.
    shrink_ = std::max(1.0, std::floor(footprint));
    if (shrink_ > 1.0) {
        // Example: 1920 x 1080 with shrink 2 gives 960 x 540. The ratios rx and ry carry map
        // coordinates into that smaller picture.
        const cv::Size small(std::max(1, static_cast<int>(std::lround(desktop_.width / shrink_))),
                             std::max(1, static_cast<int>(std::lround(desktop_.height / shrink_))));
        const float rx = static_cast<float>(small.width) / desktop_.width;
        const float ry = static_cast<float>(small.height) / desktop_.height;
        for (int y = 0; y < maps_.mapX.rows; ++y) {
            auto* mx = maps_.mapX.ptr<float>(y);
            auto* my = maps_.mapY.ptr<float>(y);
            for (int x = 0; x < maps_.mapX.cols; ++x) {
                if (mx[x] < -1000.0f) continue;  // misses the screen
                // Scales about pixel centres. Under a halving, desktop pixels 0 and 1, which
                // average into small pixel 0, map to -0.25 and 0.25 on either side of it.
                mx[x] = (mx[x] + 0.5f) * rx - 0.5f;
                my[x] = (my[x] + 0.5f) * ry - 0.5f;
            }
        }
    }
    // The fixed-point maps are built after the rescaling, so they match the shrunken picture.
    cv::convertMaps(maps_.mapX, maps_.mapY, fixedMap1_, fixedMap2_, CV_16SC2);
    occluders_ = OccluderLayer(scenario_.occluders, geometry_, cv::Size(scenario_.lens.width, scenario_.lens.height),
                               scenario_.response.supersample, scenario_.response.blurSigma);
    dirty_ = false;
    // New maps mean the picture must be resized again and the scene sampled anew.
    screenChanged_ = true;
    sceneRadiance_.release();
}

void SceneRenderer::PrepareScreen() {
    if (dirty_) Rebuild();
    if (!screenChanged_) return;
    // Uses the same size formula as Rebuild, so the picture matches the rescaled maps.
    if (shrink_ > 1.0) {
        const cv::Size small(std::max(1, static_cast<int>(std::lround(desktop_.width / shrink_))),
                             std::max(1, static_cast<int>(std::lround(desktop_.height / shrink_))));
        cv::resize(screenLinear_, screenSampled_, small, 0, 0, cv::INTER_AREA);
    } else {
        // Without a shrink, the linear picture is sampled as it is, through a shared header rather
        // than a copy.
        screenSampled_ = screenLinear_;
    }
    screenChanged_ = false;
}

// The list must be in time order, since the first change still ahead ends the walk. Example:
// starting at 0.02, a change to 0.10 at 10 s with a 2 s ramp gives 0.02 + 0.08 x 0.5 = 0.06 at 11
// s, and 0.10 from 12 s on.
double SceneRenderer::AmbientAt(double seconds) const {
    double level = scenario_.response.ambient;
    for (const LightChange& c : scenario_.lightChanges) {
        if (seconds < c.time) break;
        if (c.ramp > 0.0 && seconds < c.time + c.ramp) {
            return level + (c.ambient - level) * (seconds - c.time) / c.ramp;
        }
        level = c.ambient;
    }
    return level;
}

FrameTruth SceneRenderer::TruthAt(double seconds) const {
    FrameTruth t;
    t.time = seconds;
    // A hand holding the pen overrides the scripted path.
    const std::optional<PenState> held = hand_ ? hand_->Held() : std::nullopt;
    t.pen = held ? *held : pen_.At(seconds);
    // Uses fresh geometry while a rebuild is pending, since this const method cannot run Rebuild
    // itself.
    CameraGeometry g = dirty_ ? MakeGeometry(scenario_, frameSize_, desktop_) : geometry_;
    // A point at or behind the camera is not projected, which leaves penCamera and penVisible as
    // FrameTruth initialises them.
    if (ScreenPointDepth(g, t.pen.position) > 0.0) {
        t.penCamera = ProjectScreenPoints(g, {t.pen.position})[0];
        // The pen is visible only when lit and inside the frame, where pixel i covers [i - 0.5, i
        // + 0.5).
        t.penVisible = t.pen.on && t.penCamera.x >= -0.5 && t.penCamera.y >= -0.5 &&
                       t.penCamera.x < frameSize_.width - 0.5 &&
                       t.penCamera.y < frameSize_.height - 0.5;
    }
    return t;
}

void SceneRenderer::Prepare() {
    PrepareScreen();
    // With the cache off, nothing is sampled ahead, because RenderRadiance would drop it anyway.
    if (cacheEnabled_ && sceneRadiance_.empty()) {
        sceneRadiance_ = SampleScene();
    }
}

cv::Mat SceneRenderer::RenderRadiance(double seconds) {
    // Without the cache, the scene is sampled anew for every frame.
    if (!cacheEnabled_) {
        sceneRadiance_.release();
    }
    PrepareScreen();
    if (sceneRadiance_.empty()) {
        sceneRadiance_ = SampleScene();
    }
    cv::Mat radiance;
    // Ambient light is added per call, so light changes over time need no resample.
    cv::add(sceneRadiance_, cv::Scalar::all(AmbientAt(seconds)), radiance);
    return radiance;
}

cv::Mat SceneRenderer::SampleScene() const {
    const ResponseSpec& r = scenario_.response;
    cv::Mat fine;
    // Samples that miss the screen read the wall level.
    cv::remap(screenSampled_, fine, fixedMap1_, fixedMap2_, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar::all(r.wallLevel));
    cv::Mat radiance;
    if (maps_.supersample > 1) {
        // Area-averages the supersampled grid down to the frame size.
        cv::resize(fine, radiance, frameSize_, 0, 0, cv::INTER_AREA);
    } else {
        radiance = fine;
    }
    if (r.blurSigma > 0.0) {
        cv::GaussianBlur(radiance, radiance, cv::Size(0, 0), r.blurSigma, r.blurSigma,
                         cv::BORDER_REPLICATE);
    }
    for (const HotSpot& h : scenario_.hotSpots) {
        cv::Point2d at = h.position;
        if (h.space == PlaceSpace::Screen) {
            if (ScreenPointDepth(geometry_, at) <= 0.0) continue;
            at = ProjectScreenPoints(geometry_, {at})[0];
        }
        // The Gaussian is cut off at 3 radii; for example, radius 2 reaches 6 pixels each way
        // beyond the rounded-out centre.
        const int reach = static_cast<int>(std::ceil(3.0 * h.radius));
        const int x0 = std::max(0, static_cast<int>(std::floor(at.x)) - reach);
        const int x1 = std::min(radiance.cols - 1, static_cast<int>(std::ceil(at.x)) + reach);
        const int y0 = std::max(0, static_cast<int>(std::floor(at.y)) - reach);
        const int y1 = std::min(radiance.rows - 1, static_cast<int>(std::ceil(at.y)) + reach);
        for (int y = y0; y <= y1; ++y) {
            auto* row = radiance.ptr<cv::Vec3f>(y);
            for (int x = x0; x <= x1; ++x) {
                double d2 = (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y);
                // Peak brightness at the centre, falling to exp(-0.5) ≈ 61% one radius away.
                float add = static_cast<float>(h.brightness * std::exp(-0.5 * d2 / (h.radius * h.radius)));
                row[x] += cv::Vec3f(add, add, add);
            }
        }
    }
    return radiance;
}

cv::Mat SceneRenderer::PenLayer(cv::Point2d camera) const {
    cv::Mat layer(frameSize_, CV_32FC3, cv::Scalar::all(0));
    const PenSpec& pen = scenario_.pen;
    const double r = pen.radius;
    // One pixel of slack around the disc's bounding box, so partly covered edge pixels are still
    // tested.
    const int x0 = std::max(0, static_cast<int>(std::floor(camera.x - r)) - 1);
    const int x1 = std::min(layer.cols - 1, static_cast<int>(std::ceil(camera.x + r)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(camera.y - r)) - 1);
    const int y1 = std::min(layer.rows - 1, static_cast<int>(std::ceil(camera.y + r)) + 1);
    const double step = 1.0 / kPenSubsamples;
    for (int y = y0; y <= y1; ++y) {
        auto* row = layer.ptr<cv::Vec3f>(y);
        for (int x = x0; x <= x1; ++x) {
            // Share of the pixel the lit disc covers, from a grid of samples.
            int inside = 0;
            for (int sy = 0; sy < kPenSubsamples; ++sy) {
                double dy = y - 0.5 + (sy + 0.5) * step - camera.y;
                for (int sx = 0; sx < kPenSubsamples; ++sx) {
                    double dx = x - 0.5 + (sx + 0.5) * step - camera.x;
                    if (dx * dx + dy * dy <= r * r) ++inside;
                }
            }
            if (inside == 0) continue;
            double cover = static_cast<double>(inside) / (kPenSubsamples * kPenSubsamples);
            for (int c = 0; c < 3; ++c) {
                // Colour is scaled to 0..1 per channel, then multiplied by brightness and
                // coverage. A fully covered pixel of the default pen gets 255 x 220/255 = 220 in
                // blue.
                row[x][c] = static_cast<float>(pen.brightness * cover * pen.colour[c] / 255.0);
            }
        }
    }
    return layer;
}

cv::Mat SceneRenderer::Render(uint64_t frameIndex, double seconds, const SensorSettings& settings,
                              FrameTruth* truth) {
    cv::Mat radiance = RenderRadiance(seconds);
    FrameTruth t = TruthAt(seconds);
    const cv::Mat cover = occluders_.Cover(seconds);
    if (!cover.empty()) {
        occluders_.Apply(radiance, seconds, AmbientAt(seconds));
        const cv::Point at(static_cast<int>(std::lround(t.penCamera.x)), static_cast<int>(std::lround(t.penCamera.y)));
        // The pen counts as hidden when the cover exceeds one half at its rounded centre pixel.
        if (t.penVisible && cv::Rect(0, 0, cover.cols, cover.rows).contains(at) && cover.at<float>(at) > 0.5f) {
            t.penVisible = false;  // someone stands between the pen and the camera
        }
    }
    cv::Mat pen;
    if (t.penVisible) {
        pen = PenLayer(t.penCamera);
        if (!cover.empty()) {
            cv::Mat open;
            // Where the cover is only partial, the pen is dimmed per pixel by the uncovered share,
            // 1 - cover.
            cv::subtract(cv::Scalar(1.0), cover, open);
            cv::Mat open3;
            cv::merge(std::vector<cv::Mat>{open, open, open}, open3);
            cv::multiply(pen, open3, pen);
        }
    }
    if (truth != nullptr) *truth = t;
    // The pen layer goes to the response apart from the scene radiance.
    return ApplyResponse(radiance, pen, scenario_.response, scenario_.noise, settings, frameIndex);
}

}  // namespace zp::sim
