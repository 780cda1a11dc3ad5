// The small off-screen picture that shows where the found corners lie in the camera picture,
// drawn in the top-left corner of the alignment screen.
#pragma once

#include <cstdint>

#include <QImage>

#include "board/alignment_pattern.h"
#include "board/corner_panel.h"
#include "vision/geometry_types.h"

class QPainter;

namespace zp {

class CornerPanel {
public:
    // Sizes the panel from the board laid out on the screen; the camera size and the
    // display-aspect factor decide how camera points are scaled into it.
    void SetupPanel(const AlignmentPattern& pattern, int32_t screenWidth, int32_t screenHeight, int32_t cameraWidth,
                    int32_t cameraHeight, float aspectFactor);
    // Draws the grid's valid points (camera coordinates, already upright; overwritten with
    // panel coordinates) and copies the panel to (0, 0) of the target. Returns CoverageStatus.
    int32_t PaintPanel(QPainter& target, CornerGrid& gridCopy, bool crosshair);
    void ReleasePanel();

    const CornerPanelGeometry& Geometry() const { return geometry_; }
    const QImage& Image() const { return image_; }
    void SetBoardRows(int32_t rows) { boardRows_ = rows; }

private:
    CornerPanelGeometry geometry_{};
    QImage image_;
    int32_t boardRows_ = 5;
};

}  // namespace zp
