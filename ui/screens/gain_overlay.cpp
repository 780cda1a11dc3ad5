/*
 * Fills the overlay window black or white according to the pattern kind, then centres the gain
 * notice in the colour of the threshold channel.
 */
#include "ui/screens/gain_overlay.h"

#include <QPainter>

namespace zp {

namespace {
constexpr int32_t kTextFindingGain = 20204;
}  // namespace

QColor ChannelTextColour(int32_t channel) {
    // Out-of-range channels take the colour of the nearest end, so 5 gives red and -1 gives blue.
    if (channel >= 2) return QColor(255, 0, 0);
    if (channel == 1) return QColor(0, 255, 0);
    return QColor(0, 0, 255);
}

void PaintGainOverlay(QPainter& painter, const QRect& client, const ScreenSource& source) {
    const bool black = source.Pattern().patternKind == kPatternBlack;
    painter.fillRect(client, black ? QColor(0, 0, 0) : QColor(255, 255, 255));
    // Saving and restoring keeps the channel pen and transparent background from reaching later
    // drawing.
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(ChannelTextColour(source.ThresholdChannel()));
    painter.drawText(client, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(source.Text(kTextFindingGain)));
    painter.restore();
}

}  // namespace zp
