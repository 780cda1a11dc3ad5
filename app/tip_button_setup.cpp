#include "app/tip_button_setup.h"

#include <algorithm>

#include "app/application.h"

namespace zp {

TipButtonSettings TipButtonFromPen(const PenSettings& pen, const std::optional<MouseSettings>& desktop) {
    TipButtonSettings s;
    s.enabled = pen.tipButton != 0;
    s.pressFrames = pen.pressFrames;
    s.releaseFrames = pen.releaseFrames;
    s.rightClickMs = pen.rightClickMs;
    s.doubleClickMs = kFallbackDoubleClickMs;
    s.doubleClickDistance = kFallbackDoubleClickPixels;
    if (!desktop || desktop->doubleClickTime <= 0) return s;
    s.doubleClickMs = desktop->doubleClickTime;
    // GNOME and KDE keep a time but no box: the fallback distance stays then.
    if (desktop->doubleClickWidth > 0 && desktop->doubleClickHeight > 0) {
        // The desktop's box is centred on the first click: half its size either way.
        s.doubleClickDistance =
            std::max(1.0f, static_cast<float>(std::min(desktop->doubleClickWidth, desktop->doubleClickHeight)) / 2.0f);
    }
    return s;
}

void Application::ApplyPenSettings() {
    // The user's own settings, not the widened ones of tracking.
    const std::optional<MouseSettings> desktop =
        mouseGuard_.Saved() ? mouseGuard_.Saved() : desktop_.ReadMouseSettings();
    workflows_.SetTipButton(TipButtonFromPen(records_.pen, desktop));
    sensor_.SetReceiverRequired(records_.pen.tipButton == 0);
}

}  // namespace zp
