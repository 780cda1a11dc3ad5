/*
 * Sizes the corner preview panel from the board drawn on screen, maps camera points into it and
 * grades how many of them land where the whole board should. ComputePanelGeometry comes first:
 * ToPanelCoordinates uses its scales and offsets, and CoverageStatus uses its expectedArea.
 * CoverageStatus expects the points to be in panel coordinates already.
 */
#include "board/corner_panel.h"

#include <algorithm>

namespace zp {

CornerPanelGeometry ComputePanelGeometry(const AlignmentPattern& pattern, int32_t screenWidth, int32_t screenHeight,
                                         int32_t cameraWidth, int32_t cameraHeight, float aspectFactor) {
    CornerPanelGeometry g;
    // Any zero or negative size returns every field as zero, because both screenWidth and
    // cameraWidth are divided by below.
    if (screenWidth <= 0 || screenHeight <= 0 || cameraWidth <= 0 || cameraHeight <= 0) {
        return g;
    }
    const BoardRectangle corners = pattern.BoardCorners();
    const cv::Point first = pattern.NodePosition(1, 1);
    // 90% of the first node's smaller coordinate, capped at 160: a first node at (120, 80) gives
    // 72.
    g.width = std::min(static_cast<int32_t>(0.9 * std::min(first.x, first.y)), 160);
    g.width = std::max(g.width, 0);
    // Keeps the screen's aspect: width 72 on a 1920 x 1080 screen gives 72 * 1080 / 1920 = 40.
    g.height = screenHeight * g.width / screenWidth;

    // Half the panel-to-screen ratio, so hx and hy are half the board's on-screen extent shrunk to
    // panel size.
    const float s = static_cast<float>(g.width) / static_cast<float>(screenWidth) * 0.5f;
    const auto hx = static_cast<int32_t>(s * static_cast<float>(corners.x2 - corners.x1));
    const auto hy = static_cast<int32_t>(s * static_cast<float>(corners.y2 - corners.y1));
    // A box centred in the panel, grown by one pixel on each side.
    g.expectedArea = {g.width / 2 - hx - 1, g.height / 2 - hy - 1, g.width / 2 + hx + 1, g.height / 2 + hy + 1};

    const float factor = aspectFactor == 0.0f ? 1.0f : aspectFactor;
    g.scaleX = static_cast<float>(g.width) / static_cast<float>(cameraWidth);
    g.scaleY = g.scaleX * factor;
    // The offsets centre the scaled camera picture in the panel.
    g.offsetX = static_cast<float>(g.width) / 2.0f - static_cast<float>(cameraWidth) / 2.0f * g.scaleX;
    g.offsetY = static_cast<float>(g.height) / 2.0f - static_cast<float>(cameraHeight) / 2.0f * g.scaleY;
    return g;
}

void ToPanelCoordinates(const CornerPanelGeometry& geometry, CornerGrid& grid) {
    const int32_t count = std::clamp(grid.count, 0, kGridSlots);
    for (int32_t i = 0; i < count; ++i) {
        cv::Point2f& p = grid.points[static_cast<std::size_t>(i)];
        // Points that IsValidPoint rejects keep their values.
        if (IsValidPoint(p)) {
            p.x = p.x * geometry.scaleX + geometry.offsetX;
            p.y = p.y * geometry.scaleY + geometry.offsetY;
        }
    }
}

int32_t CoverageStatus(const CornerGrid& grid, const PanelRect& expectedArea, int32_t boardRows) {
    // With too few corners found, the result is 0 without any position being tested.
    if (grid.count < kMaxBoardPoints - boardRows) {
        return 0;
    }
    const int32_t count = std::min(grid.count, kGridSlots);
    int32_t inside = count;
    for (int32_t i = 0; i < count; ++i) {
        const cv::Point2f& p = grid.points[static_cast<std::size_t>(i)];
        if (!expectedArea.Contains(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y))) {
            --inside;
        }
    }
    if (inside == kMaxBoardPoints) {
        return 2;
    }
    return inside > 27 ? 1 : 0;
}

}  // namespace zp
