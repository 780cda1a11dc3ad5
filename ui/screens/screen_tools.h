// The drawing objects the workflow screens keep between paints: the pattern painter with its
// dot brushes, the corner panel and the two illustrations. Main thread only.
#pragma once

#include <QImage>

#include "ui/alignment_painter.h"
#include "ui/corner_panel_painter.h"
#include "ui/screens/illustrations.h"

namespace zp {

struct ScreenTools {
    AlignmentPainter patterns;
    CornerPanel panel;
    QImage autoIllustration = MakeIllustration(kIllustrationAutoId);
    QImage manualIllustration = MakeIllustration(kIllustrationManualId);
};

}  // namespace zp
