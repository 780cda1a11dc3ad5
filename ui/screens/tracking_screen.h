// The tracking screen: a 40-pixel grid, yellow marks where hot spots keep the pen from being
// seen, the slow-response notice and the tracking status. The screen-tuning panel is drawn on
// top by the application.
#pragma once

#include <QRect>
#include <QSize>

#include "ui/screens/screen_source.h"

class QPainter;

namespace zp {

inline constexpr int kTrackingGridStep = 40;

// Half width and height of one hot mark: a camera pixel's share of the client area, halved,
// at least 2. The tracking region must not be empty.
QSize HotMarkHalfSize(const QRect& client, const cv::Rect& trackingRoi);

// Marks every hot pixel of the feed's hot spot list (threshold 255 inside its rectangle, on the
// desktop), row by row, at most as many as the list counts. Answers the marks drawn.
int DrawHotMarks(QPainter& painter, const QRect& client, const ScreenSource& source);

void PaintTrackingScreen(QPainter& painter, const QRect& client, ScreenSource& source);

}  // namespace zp
