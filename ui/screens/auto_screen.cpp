/*
 * Paints the auto alignment screen according to its step number. Step 1 shows the waiting screen:
 * prompt, illustration and camera preview. Every other step draws the alignment patterns. Step 3
 * adds the found corners, the sweep percent and the gain notice, and step 5 with a chessboard adds
 * the corners only. A "step aside" notice goes over any non-waiting step while the feed reports
 * hidden cells. DrawFoundCorners sets up the corner panel, and DrawSweepProgress then places its
 * text in the geometry that setup left.
 */
#include "ui/screens/auto_screen.h"

#include <algorithm>

#include <QPainter>

#include "ui/screens/camera_preview.h"
#include "ui/screens/status_line.h"
#include "workflows/mode_state.h"

namespace zp {

namespace {
constexpr int32_t kTextWaitAuto = 20208;
constexpr int32_t kTextFindingGain = 20204;
constexpr int32_t kTextStepAside = 20210;
constexpr int32_t kStepWaiting = 1;
constexpr int32_t kStepSweep = 3;
constexpr int32_t kStepBoardSearch = 5;
}  // namespace

std::optional<int> SweepPercent(int32_t value, int32_t tuneMin, int32_t tuneMax, int32_t tuneStep) {
    // Computed in 64 bits so the difference of any two int32 limits cannot overflow.
    const int64_t range = static_cast<int64_t>(tuneMax) - tuneMin;
    if (range == 0) return std::nullopt;
    // Positive step: min 10, max 50, value 30 gives done 20 and 20*100/40 = 50%. Other step: value
    // 40 gives done 10, so 25%. Values outside the range are not clamped and give below 0 or above
    // 100.
    const int64_t done = tuneStep > 0 ? static_cast<int64_t>(value) - tuneMin : static_cast<int64_t>(tuneMax) - value;
    return static_cast<int>(done * 100 / range);
}

void DrawFoundCorners(QPainter& painter, ScreenSource& source, ScreenTools& tools) {
    if (source.Modes().mode == ModeManualAlign) return;
    const ScreenSizes sizes = source.Sizes();
    // The corners are flipped on a copy, so the feed's own corners keep camera orientation.
    CornerGrid copy = source.Feed().Corners();
    // The count is clamped to the slot array, so a bad count cannot index past the points.
    const int32_t count = std::clamp(copy.count, 0, kGridSlots);
    for (int32_t i = 0; i < count; ++i) {
        cv::Point2f& p = copy.points[static_cast<std::size_t>(i)];
        // Camera rows run bottom-up. With height 240, y 40 becomes 200. Invalid points are left
        // untouched so they stay recognisable as invalid.
        if (IsValidPoint(p)) p.y = static_cast<float>(sizes.cameraHeight) - p.y;
    }
    // The panel is set up on every call, so its geometry follows the current pattern and sizes.
    tools.panel.SetupPanel(source.Pattern(), sizes.desktopWidth, sizes.desktopHeight, sizes.cameraWidth,
                           sizes.cameraHeight, sizes.aspectFactor);
    tools.panel.PaintPanel(painter, copy, false);
}

std::optional<int> DrawSweepProgress(QPainter& painter, const ScreenSource& source, const ScreenTools& tools) {
    const CornerPanelGeometry& panel = tools.panel.Geometry();
    // An empty panel leaves no place for the text, so nothing is drawn and no percent is answered.
    if (panel.width <= 0 || panel.height <= 0) return std::nullopt;
    const SweepProgress sweep = source.Feed().Sweep();
    const std::optional<int> percent = SweepPercent(sweep.value, sweep.minimum, sweep.maximum, source.TuneStep());
    if (!percent.has_value()) return std::nullopt;
    // The text box is the panel shrunk by 2 pixels on each side.
    const QRect box = QRect(0, 0, panel.width, panel.height).adjusted(2, 2, -2, -2);
    // The saved state is restored below, so the red pen and transparent background do not reach
    // later drawing.
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QString::number(*percent) + QLatin1Char('%'));
    painter.restore();
    return percent;
}

void PaintAutoScreen(QPainter& painter, const QRect& client, ScreenSource& source, ScreenTools& tools) {
    const ScreenModes modes = source.Modes();
    // The waiting step returns early, so no patterns are drawn under the prompt.
    if (modes.autoStep == kStepWaiting) {
        StatusBackground(painter, client, modes);
        ShowStatus(painter, source, source.Text(kTextWaitAuto));
        DrawIllustration(painter, tools.autoIllustration, source.Sizes().desktopWidth, source.StatusLine());
        DrawCameraPreview(painter, client, source);
        return;
    }
    const AlignmentPattern pattern = source.Pattern();
    tools.patterns.Draw(painter, pattern, client, source.ClientOrigin(), false);
    if (modes.autoStep == kStepSweep) {
        DrawFoundCorners(painter, source, tools);
        // This must come after DrawFoundCorners, because that call sets up the panel geometry this
        // one reads.
        DrawSweepProgress(painter, source, tools);
        DrawStatusText(painter, source, source.Text(kTextFindingGain), QColor(128, 128, 128));
    } else if (modes.autoStep == kStepBoardSearch && pattern.patternKind == kPatternChessboard) {
        // The whole-board search of step 5 shows its corners in the panel as the sweep did.
        DrawFoundCorners(painter, source, tools);
    }
    // While the alignment looks again at cells something in front of the screen hid.
    if (source.Feed().HiddenCellsWait()) {
        DrawStatusText(painter, source, source.Text(kTextStepAside), QColor(0, 0, 0));
    }
}

}  // namespace zp
