// The two pictures of the waiting screens, drawn in code: a chessboard with a pen for auto
// alignment (id 130) and nine target dots with a pen for manual alignment (id 131). Both are
// 96 x 96 pixels with 8 bits per pixel; the colour of the top-left pixel is transparent.
#pragma once

#include <QImage>

#include "app/desktop.h"

class QPainter;

namespace zp {

inline constexpr int kIllustrationAutoId = 130;
inline constexpr int kIllustrationManualId = 131;
inline constexpr int kIllustrationSize = 96;

// The picture of the given id (130 or 131); a null image for any other id.
QImage MakeIllustration(int id);

// Draws the whole image unscaled with (x, y) its top-left, leaving every pixel of the colour of
// its top-left pixel out.
void DrawTransparent(QPainter& painter, int x, int y, const QImage& image);

// The illustration centred on the desktop width, 3 pixels below the status line.
void DrawIllustration(QPainter& painter, const QImage& image, int desktopWidth, const DesktopRect& statusLine);

}  // namespace zp
