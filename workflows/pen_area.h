// Where the desktop's absolute pointer coordinates (0 ... 65535 on each axis across the pen
// screen) land on the real display: the pen screen's rectangle inside the whole monitor layout,
// in the window system's pixels. The pointer outputs convert through these functions.
#pragma once

#include <cstdint>

namespace zp {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct PenArea {
    PixelRect penScreen;  // the monitor the pen works on
    PixelRect layout;     // the bounding box of every monitor (may start at negative offsets)
    bool operator==(const PenArea&) const = default;
};

// The screen pixel an absolute coordinate names on an axis of `pixels` pixels.
int32_t AbsoluteToPixel(int32_t absolute, int32_t pixels);

// The window-system pixel of an absolute pen-screen coordinate on one axis: the pen screen's
// offset plus the pixel inside it.
int32_t PenAbsoluteToScreenPixel(int32_t absolute, int32_t penOffset, int32_t penPixels);

// The absolute value of a device whose 0 ... 65535 spans the layout's bounding box (as desktops
// map an absolute pointer over all monitors), for an absolute pen-screen coordinate on one axis.
// Equal to `absolute` when the pen screen is the whole layout.
int32_t PenAbsoluteToLayoutAbsolute(int32_t absolute, int32_t penOffset, int32_t penPixels, int32_t layoutOffset,
                                    int32_t layoutPixels);

}  // namespace zp
