/*
 * Builds a test frame around a synthetic 24-bit camera. The constructor sizes the frame record and
 * spot finder through the media-type path, gives the colour image one black buffer shared with
 * pixels, and sets a lens and pose that map camera points onto the fake desktop. Paint, Spot and
 * FlatThreshold then draw into that shared frame.
 */
#include "pen_fixture.h"

#include "vision/image_ops.h"
#include "vision/media_type.h"

namespace zp::test {

PenFixture::PenFixture(int width, int height) {
    BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 24;
    // The program's own media-type path sizes the frame record and the spot finder.
    TakeMediaType(frame, finder, header);
    pixels = cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
    // cv::Mat assignment shares the buffer, so later writes to pixels show up in frame.colour.
    frame.colour = pixels;
    aspect.SetCameraSizes(width, height, width, height);

    LensModel lens;
    lens.fx = 300.0f;
    lens.fy = 300.0f;
    lens.cx = 160.0f;
    lens.cy = 120.0f;
    model.SetLens(lens);
    PoseVector pose;
    // With fx 300 and depth 1200, one camera pixel is 4 desktop pixels: camera x 32 gives 4 × (32
    // − 160) + 512 = 0.
    pose.t = cv::Vec3f(-512.0f, -384.0f, 1200.0f);
    pose.r = cv::Vec3f(0.0f, 0.0f, 0.0f);
    model.SetPose(pose);

    // No waits between sensor changes unless a test asks for them.
    for (StageSet& s : param.alignStages) s.range = 0;
    for (StageSet& s : param.thresholdStages) s.range = 0;
    pattern.Layout(pattern.Values(), host.PatternMetrics());
}

void PenFixture::Paint(uint8_t value) { pixels.setTo(cv::Scalar::all(value)); }

void PenFixture::Spot(cv::Rect rect, uint8_t value, int channel) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) pixels.at<cv::Vec3b>(y, x)[channel] = value;
    }
}

void PenFixture::FlatThreshold(uint8_t level) {
    FillImage(frame.threshold, 255);
    const cv::Rect& roi = frame.trackingRoi;
    frame.threshold(roi).setTo(level);
    FillImage(frame.background, 0);
}

}  // namespace zp::test
