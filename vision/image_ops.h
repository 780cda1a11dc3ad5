// Pixel operations and binarizations on the frame record's images, used by the alignment,
// gain-finding and tracking workflows. "Inside rect" means columns rect.x ... rect.x +
// rect.width - 1 and rows rect.y ... rect.y + rect.height - 1. Every operation leaves alone the
// part of a rectangle that lies outside the images it touches; a channel outside 0...2 reads
// and writes nothing.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "vision/frame_record.h"

namespace zp {

// Sets every byte of the image's rows, including the padding at the end of each row, to value.
// Returns the number of bytes set (0 for an empty image).
int FillImage(cv::Mat& image, uint8_t value);

// Sum of colour[channel] at point and its four neighbours, each taken only inside the image.
int CrossSum(const cv::Mat& colour, int channel, cv::Point point);

// Mean of the grey pixels inside rect. An empty rect (or one wholly outside) gives 0.
float MeanInRect(const cv::Mat& image, cv::Rect rect);

// Inside rect: out = max(0, colour[channel] - grey).
void SubtractFromChannel(const cv::Mat& colour, const cv::Mat& grey, cv::Mat& out, cv::Rect rect,
                         int channel);

// Over out's full size: d = a - b; out = 0 where d < floor, else d.
void SubtractWithFloor(const cv::Mat& a, const cv::Mat& b, cv::Mat& out, int floor);

// Inside rect (the whole image when rect is empty): max = max(max, colour[channel]).
void AccumulateMax(const cv::Mat& colour, cv::Mat& maxImage, int channel, cv::Rect rect);

// Rectangle outline from (x, y) to (x + width - 1, y + height - 1), 8-connected; with cross, a
// 5-pixel cross of thickness 1 at the rectangle's centre.
void DrawRectMarker(cv::Mat& image, cv::Rect rect, const cv::Scalar& colourValue, int thickness,
                    bool withCross);

// Cuts rect into across x down tiles and thresholds each tile at its own mean:
// destination = 255 where source > mean, else 0.
void BinarizeByTiles(const cv::Mat& source, cv::Mat& destination, int across, int down,
                     cv::Rect rect);

// Writes `work` inside rect from colour[channel] and the black and white references: 0 where
// the pixel is darker (or, inverted, brighter) than ratio percent of the way from black to
// white, 255 elsewhere and where the references show no contrast. Ratios outside 20...90 mean
// 50. Does nothing while the reference images are absent.
void BinarizeByRatio(FrameRecord& record, int ratioPercent, bool invert, cv::Rect rect,
                     int channel);

// The grey picture the corner refinement reads: colour[channel] scaled so that the black
// reference becomes 0 and the white reference 255 (clamped), inside rect; 0 elsewhere and where
// the references show no contrast. Sub-pixel refinement needs the edges' grey levels, which a
// binarized picture has lost. An empty out is allocated at colour's size.
void NormaliseByReferences(const FrameRecord& record, cv::Rect rect, int channel, cv::Mat& out);

// Builds `threshold` and `background` from source (the brightest background seen): pixels
// already 255 in threshold stay excluded, pixels outside trackingRoi become excluded, the rest
// get threshold = source + gap, or 255 (a hot pixel) when that exceeds limit - 1.
// Returns the number of hot pixels.
int BuildThresholdImage(FrameRecord& record, const cv::Mat& source, int gap, int limit);

}  // namespace zp
