// The auto alignment screen: the waiting screen with its prompt, picture and camera preview,
// then the patterns, with the found corners and the sweep's progress while the sweep runs.
#pragma once

#include <cstdint>
#include <optional>

#include <QRect>

#include "ui/screens/screen_source.h"
#include "ui/screens/screen_tools.h"

class QPainter;

namespace zp {

// The sweep's progress in percent, integer division, counted from tuneMin upwards for a
// positive step and from tuneMax downwards otherwise. None when tuneMax equals tuneMin.
std::optional<int> SweepPercent(int32_t value, int32_t tuneMin, int32_t tuneMax, int32_t tuneStep);

// The found corners (feed copy, turned upright) in the corner panel at the client's top-left.
// Does nothing in manual alignment.
void DrawFoundCorners(QPainter& painter, ScreenSource& source, ScreenTools& tools);

// "<percent>%" in red, centred on the corner panel's top (the panel shrunk by 2 pixels).
// Answers the percent, or none when nothing was drawn.
std::optional<int> DrawSweepProgress(QPainter& painter, const ScreenSource& source, const ScreenTools& tools);

void PaintAutoScreen(QPainter& painter, const QRect& client, ScreenSource& source, ScreenTools& tools);

}  // namespace zp
