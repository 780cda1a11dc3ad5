/*
 * Keeps the tuning panel's open, dirty and selected-line state and its centred rectangle. It maps
 * each of the ten lines to one ScreenCorrection field and its step size, and draws the lines with
 * the selected one highlighted.
 */
#include "app/screen_tuning_panel.h"

#include <cstdio>

namespace zp {

namespace {
constexpr PaintColour kPanelGrey{192, 192, 192};
constexpr PaintColour kSelectedBlue{0, 0, 255};
constexpr PaintColour kOtherGrey{128, 128, 128};
}  // namespace

void ScreenTuningPanel::Reset(DesktopSize clientSize) {
    open_ = false;
    dirty_ = false;
    selected_ = 0;
    CentreIn(clientSize);
}

void ScreenTuningPanel::CentreIn(DesktopSize clientSize) {
    // For an 800 x 600 client area the panel becomes (335,200)-(465,400); a client smaller than
    // the panel gives negative offsets.
    const int left = (clientSize.width - kWidth) / 2;
    const int top = (clientSize.height - kHeight) / 2;
    rect_ = {left, top, left + kWidth, top + kHeight};
}

void ScreenTuningPanel::SelectPrevious() { selected_ = (selected_ + kLines - 1) % kLines; }

void ScreenTuningPanel::SelectNext() { selected_ = (selected_ + 1) % kLines; }

void ScreenTuningPanel::Change(ScreenCorrection& correction, int direction, int factor) {
    Coefficient(correction, selected_) += static_cast<float>(direction * factor) * Step(selected_);
    dirty_ = true;
}

float& ScreenTuningPanel::Coefficient(ScreenCorrection& c, int line) {
    switch (line) {
        case 0: return c.fx;
        case 1: return c.fy;
        case 2: return c.cx;
        case 3: return c.cy;
        case 4: return c.k1;
        case 5: return c.k2;
        case 6: return c.p1;
        case 7: return c.p2;
        case 8: return c.ox;
        // Any line outside 0..8, including negative ones, maps to oy.
        default: return c.oy;
    }
}

float ScreenTuningPanel::Coefficient(const ScreenCorrection& c, int line) {
    // The const_cast only serves to reuse the mapping; the value is copied out and never written.
    return Coefficient(const_cast<ScreenCorrection&>(c), line);
}

float ScreenTuningPanel::Step(int line) { return (line >= 4 && line <= 7) ? 0.001f : 0.1f; }

std::string ScreenTuningPanel::LineText(int line, float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d= %8.4f", line + 1, static_cast<double>(value));
    return text;
}

void ScreenTuningPanel::Draw(Canvas& canvas, const ScreenCorrection& correction,
                             int lineHeight) const {
    canvas.FillRect(rect_, kPanelGrey);
    canvas.DrawBumpEdge(rect_);
    for (int i = 0; i < kLines; ++i) {
        canvas.DrawText(rect_.left + 10, rect_.top + 10 + i * lineHeight,
                        LineText(i, Coefficient(correction, i)),
                        i == selected_ ? kSelectedBlue : kOtherGrey);
    }
}

}  // namespace zp
