// The status line at the top of the alignment screens: its background, centred texts, and the
// status text buffer that remembers what it shows.
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QRect>

#include "app/desktop.h"
#include "ui/screens/screen_source.h"

class QPainter;

namespace zp {

inline QRect ToClientRect(const DesktopRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Light grey RGB(200, 200, 200) while an alignment waits for the user (auto step 1, manual
// step 1), white otherwise.
QColor StatusBackgroundColour(const ScreenModes& modes);

// Fills rect with the status background of the modes.
void StatusBackground(QPainter& painter, const QRect& rect, const ScreenModes& modes);

// The text block measured as a whole (lines left-aligned within it), centred horizontally in
// the status line and starting at its top, over the status background; not clipped.
void DrawStatusText(QPainter& painter, const ScreenSource& source, const std::string& text, const QColor& colour);

// No text: empties the status text buffer and paints the background over the status line.
// A text: remembers it with a line break appended and draws that in black.
void ShowStatus(QPainter& painter, ScreenSource& source, const std::optional<std::string>& text);

}  // namespace zp
