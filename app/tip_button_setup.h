// The tip button's settings from the pen settings file and the desktop's double-click settings.
#pragma once

#include <optional>

#include "app/desktop.h"
#include "settings/pen_settings.h"
#include "workflows/tip_button.h"

namespace zp {

// Used when the desktop's own double-click settings cannot be read: the common 400 ms of X
// toolkits, and twice the still pen's radius.
inline constexpr int kFallbackDoubleClickMs = 400;
inline constexpr float kFallbackDoubleClickPixels = 8.0f;

TipButtonSettings TipButtonFromPen(const PenSettings& pen, const std::optional<MouseSettings>& desktop);

}  // namespace zp
