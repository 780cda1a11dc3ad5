// The live camera picture of the waiting screens, from the copy of the last frame the
// workflows keep in their screen feed (the delivered bytes are gone once the frame callback
// returns, so a paint never reads them).
#pragma once

#include <QImage>
#include <QRect>
#include <opencv2/core/mat.hpp>

#include "ui/screens/screen_source.h"

class QPainter;

namespace zp {

// The frame copy (3 channels, blue-green-red, bottom-up) upright as an image, with the
// alignment region marked in yellow with a cross. Null for an empty or non-BGR frame.
QImage PreviewImage(const cv::Mat& frame, cv::Rect alignmentRoi);

// Where a frame of the given size sits: centred in the client area, unscaled.
QRect PreviewRect(const QRect& client, int frameWidth, int frameHeight);

// Draws the preview while the main window is shown and a frame copy exists.
void DrawCameraPreview(QPainter& painter, const QRect& client, const ScreenSource& source);

}  // namespace zp
