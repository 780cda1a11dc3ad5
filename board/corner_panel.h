// Geometry of the small preview of where the found corners lie in the camera picture.
#pragma once

#include <cstdint>

#include "board/alignment_pattern.h"
#include "vision/geometry_types.h"

namespace zp {

// Right and bottom are exclusive, as for a pixel rectangle.
struct PanelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct CornerPanelGeometry {
    int32_t width = 0;
    int32_t height = 0;
    PanelRect expectedArea;  // where the board's corners should land when the camera sees it whole
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
};

// Sizes the panel from the board laid out on a screenWidth x screenHeight desktop; camera
// points are scaled into it, y stretched by the display-aspect factor (0 counts as 1).
CornerPanelGeometry ComputePanelGeometry(const AlignmentPattern& pattern, int32_t screenWidth, int32_t screenHeight,
                                         int32_t cameraWidth, int32_t cameraHeight, float aspectFactor);

// Moves the first count valid points of the grid into panel coordinates.
void ToPanelCoordinates(const CornerPanelGeometry& geometry, CornerGrid& grid);

// 2: all 35 corners inside the expected area; 1: more than 27 inside; 0 otherwise, and when
// fewer than 35 - boardRows corners were found at all. Points are in panel coordinates.
int32_t CoverageStatus(const CornerGrid& grid, const PanelRect& expectedArea, int32_t boardRows);

}  // namespace zp
