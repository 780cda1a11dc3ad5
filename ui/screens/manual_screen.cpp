/*
 * Paints the manual alignment screen from the manual step. Before step 5 it shows the waiting
 * screen with prompt and illustration, adding the camera preview only in step 1. From step 5 on it
 * shows a white client with the nine dots at the pattern's board position. The status text chosen
 * by ManualDotsStatus is drawn left-aligned in the status line.
 */
#include "ui/screens/manual_screen.h"

#include <QPainter>

#include "ui/screens/camera_preview.h"
#include "ui/screens/screen_text.h"
#include "ui/screens/status_line.h"

namespace zp {

namespace {
constexpr int32_t kTextWaitManual = 20207;
constexpr int32_t kTextDotCounters = 20300;
constexpr int32_t kTextSamePlace = 20306;
constexpr int32_t kSamePlaceWarningFrames = 5;
constexpr int32_t kStepWaiting = 1;
constexpr int32_t kStepDots = 5;
}  // namespace

ManualStatus ManualDotsStatus(const ScreenSource& source, const ManualDots& dots) {
    // Four frames on the same place still show the counters; the fifth switches to the red
    // warning.
    if (dots.samePlaceFrames >= kSamePlaceWarningFrames) {
        return {source.Text(kTextSamePlace), QColor(255, 0, 0)};
    }
    // The first "%d" of the template gets the valid count and the second gets the skipped count.
    return {FillNumbers(source.Text(kTextDotCounters), {dots.dots.validCount, dots.dots.skippedCount}),
            QColor(0, 0, 0)};
}

void PaintManualScreen(QPainter& painter, const QRect& client, ScreenSource& source, ScreenTools& tools) {
    const ScreenModes modes = source.Modes();
    if (modes.manualStep < kStepDots) {
        StatusBackground(painter, client, modes);
        ShowStatus(painter, source, source.Text(kTextWaitManual));
        DrawIllustration(painter, tools.manualIllustration, source.Sizes().desktopWidth, source.StatusLine());
        if (modes.manualStep == kStepWaiting) DrawCameraPreview(painter, client, source);
        return;
    }
    painter.fillRect(client, QColor(255, 255, 255));
    const AlignmentPattern pattern = source.Pattern();
    // The board position is in screen coordinates, and subtracting the client origin gives client
    // coordinates. Board left 100 with origin x 40 draws at 60.
    const QPoint origin = QPoint(pattern.BoardLeft(), pattern.BoardTop()) - source.ClientOrigin();
    const ManualDots dots = source.Feed().Dots();
    tools.patterns.DrawDots(painter, pattern, origin, dots.dots);

    const ManualStatus status = ManualDotsStatus(source, dots);
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(status.colour);
    // TextDontClip lets a text wider or taller than the status line still show in full.
    painter.drawText(ToClientRect(source.StatusLine()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(status.text));
    painter.restore();
}

}  // namespace zp
