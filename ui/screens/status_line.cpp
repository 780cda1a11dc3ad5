/*
 * Paints the status line at the top of the alignment screens and keeps the source's status text
 * buffer in step with it. ShowStatus stores the text, then calls DrawStatusText. That call fills
 * the line with the mode's background before centring the whole text block. The background is grey
 * only in step 1 of an alignment mode.
 */
#include "ui/screens/status_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "workflows/mode_state.h"

namespace zp {

namespace {
const QColor kWaitingGrey(200, 200, 200);
const QColor kWhite(255, 255, 255);
// This is a measuring area large enough that it never limits the measured block.
constexpr int kMeasureExtent = 1 << 20;
}  // namespace

QColor StatusBackgroundColour(const ScreenModes& modes) {
    const bool waiting = (modes.mode == ModeAutoAlign && modes.autoStep == 1) ||
                         (modes.mode == ModeManualAlign && modes.manualStep == 1);
    return waiting ? kWaitingGrey : kWhite;
}

void StatusBackground(QPainter& painter, const QRect& rect, const ScreenModes& modes) {
    painter.fillRect(rect, StatusBackgroundColour(modes));
}

void DrawStatusText(QPainter& painter, const ScreenSource& source, const std::string& text, const QColor& colour) {
    const QRect line = ToClientRect(source.StatusLine());
    const QString qtext = QString::fromStdString(text);
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    StatusBackground(painter, line, source.Modes());
    const QFontMetrics metrics(painter.font());
    // The block is measured as a whole, so for several lines the widest line sets the width.
    QRect box = metrics.boundingRect(QRect(0, 0, kMeasureExtent, kMeasureExtent), Qt::AlignLeft | Qt::AlignTop, qtext);
    box.moveTo(line.left() + (line.width() - box.width()) / 2, line.top());
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, qtext);
    painter.restore();
}

void ShowStatus(QPainter& painter, ScreenSource& source, const std::optional<std::string>& text) {
    if (!text.has_value()) {
        // The buffer is emptied rather than left holding the old text, so it matches the blank
        // line painted next.
        source.RememberStatusText(std::string());
        StatusBackground(painter, ToClientRect(source.StatusLine()), source.Modes());
        return;
    }
    // The stored text includes the appended line break, exactly as it is drawn.
    const std::string shown = *text + "\n";
    source.RememberStatusText(shown);
    DrawStatusText(painter, source, shown, QColor(0, 0, 0));
}

}  // namespace zp
