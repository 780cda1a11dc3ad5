// What the overlay window shows during gain finding and the preparing steps of manual
// alignment: black or white as the pattern asks, with the gain notice in the colour of the
// channel the pen is tracked in.
#pragma once

#include <cstdint>

#include <QColor>
#include <QRect>

#include "ui/screens/screen_source.h"

class QPainter;

namespace zp {

// Blue for channel 0 (and below), green for 1, red for 2 and above.
QColor ChannelTextColour(int32_t channel);

void PaintGainOverlay(QPainter& painter, const QRect& client, const ScreenSource& source);

}  // namespace zp
