// The manual alignment screen: the waiting screen until the dots are shown, then the nine dots
// with the counters of done and lost inputs, or the warning about pressing on the same place.
#pragma once

#include <string>

#include <QColor>
#include <QRect>

#include "ui/screens/screen_source.h"
#include "ui/screens/screen_tools.h"

class QPainter;

namespace zp {

struct ManualStatus {
    std::string text;
    QColor colour;
};

// Red text 20306 after 5 or more frames on the same place, else text 20300 in black with the
// valid and lost (skipped) counts.
ManualStatus ManualDotsStatus(const ScreenSource& source, const ManualDots& dots);

void PaintManualScreen(QPainter& painter, const QRect& client, ScreenSource& source, ScreenTools& tools);

}  // namespace zp
