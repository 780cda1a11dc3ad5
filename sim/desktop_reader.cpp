// Reads the scenario's "desktop": its size, work area, metrics, display aspect and board layout.
#include "sim/scenario_sections.h"

#include <cmath>

namespace zp::sim::reading {

// Width and height are read first because the work area is checked against them. Every later
// entry, when absent, leaves the spec's prior value in place.
void ReadDesktop(Object& root, DesktopSpec& d) {
    Object o(root.Need("desktop"), "desktop");
    d.width = o.Integer("width", 0, 64, 16384, true);
    d.height = o.Integer("height", 0, 64, 16384, true);
    auto wa = o.Numbers("work_area", 4);
    if (!wa.empty()) {
        cv::Rect r(static_cast<int>(wa[0]), static_cast<int>(wa[1]), static_cast<int>(wa[2]),
                   static_cast<int>(wa[3]));
        // The rectangle, truncated to whole pixels, must be wider and taller than 40 pixels and
        // lie wholly inside the desktop. For example, [0, 0, 1920, 1040] fits a 1920 by 1080
        // desktop.
        if (r.width <= 40 || r.height <= 40 || r.x < 0 || r.y < 0 || r.x + r.width > d.width ||
            r.y + r.height > d.height) {
            Fail("desktop.work_area", "must be a rectangle [x, y, width, height] inside the desktop");
        }
        d.workArea = r;
    }
    if (const json* m = o.Find("metrics")) {
        Object mo(*m, "desktop.metrics");
        // Each metric falls back to its current value, so a partial metrics object changes only
        // the keys it names.
        d.metrics.menuHeight = mo.Integer("menu_height", d.metrics.menuHeight, 0, 200);
        d.metrics.captionHeight = mo.Integer("caption_height", d.metrics.captionHeight, 0, 200);
        d.metrics.borderWidth = mo.Integer("border_width", d.metrics.borderWidth, 0, 50);
        d.metrics.lineHeight = mo.Integer("line_height", d.metrics.lineHeight, 0, 200);
        mo.Finish();
    }
    auto aspect = o.Numbers("display_aspect", 2);
    if (!aspect.empty()) {
        if (aspect[0] < 0 || aspect[1] < 0) Fail("desktop.display_aspect", "must not be negative");
        d.aspectWidth = aspect[0];
        d.aspectHeight = aspect[1];
    }
    // Each of the five slots must be a whole number within ±1000. LayoutBoard later ignores size
    // percentages outside 1 to 150.
    auto layout = o.Numbers("board_layout", 5);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] != std::floor(layout[i]) || std::fabs(layout[i]) > 1000) {
            Fail("desktop.board_layout", "expected 5 whole numbers");
        }
        d.boardLayout[i] = static_cast<int>(layout[i]);
    }
    o.Finish();
}

}  // namespace zp::sim::reading
