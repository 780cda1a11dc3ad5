// Logical and device pixels of a screen scaled by Qt: the screen's corner stays where it is and
// the distances from it scale, worked out by hand at the factors desktops use.
#include <gtest/gtest.h>

#include "platform/device_pixels.h"

namespace zp {
namespace {

struct PointCase {
    double ratio;
    QPoint origin;
    QPoint logical;
    QPoint device;
};

TEST(DevicePixels, PointsScaleAboutTheScreensCorner) {
    const PointCase cases[] = {
        {1.0, {0, 0}, {17, 23}, {17, 23}},
        {2.0, {0, 0}, {512, 384}, {1024, 768}},
        {1.5, {0, 0}, {683, 512}, {1025, 768}},        // 1024.5 rounds up
        {1.25, {0, 0}, {819, 614}, {1024, 768}},        // 1023.75, 767.5
        // A monitor right of a 1920 pixel wide one: only the distance from 1920 scales.
        {2.0, {1920, 0}, {1920 + 100, 50}, {1920 + 200, 100}},
        {1.5, {1920, 0}, {1920 + 341, 256}, {1920 + 512, 384}},  // 511.5, 384
        // Left of or above the primary one: negative offsets scale about their own corner.
        {2.0, {-1024, -768}, {-1024 + 10, -768 + 5}, {-1024 + 20, -768 + 10}},
    };
    for (const PointCase& c : cases) {
        const ScreenScale scale{c.origin, c.ratio};
        EXPECT_EQ(LogicalToDevice(c.logical, scale), c.device) << c.ratio << " " << c.logical.x();
    }
}

TEST(DevicePixels, DevicePointsGoBackToTheNearestLogicalOne) {
    const PointCase cases[] = {
        {2.0, {0, 0}, {512, 384}, {1024, 768}},
        {2.0, {0, 0}, {1, 1}, {1, 1}},                 // 0.5 rounds up
        {1.5, {0, 0}, {683, 512}, {1024, 768}},        // 682.67
        {1.25, {0, 0}, {80, 8}, {100, 10}},
        {1.5, {1920, 0}, {1920 + 67, 0}, {1920 + 100, 0}},  // 66.67
    };
    for (const PointCase& c : cases) {
        const ScreenScale scale{c.origin, c.ratio};
        EXPECT_EQ(DeviceToLogical(c.device, scale), c.logical) << c.ratio << " " << c.device.x();
    }
}

TEST(DevicePixels, RectanglesKeepTheirCornerAndScaleTheirSize) {
    struct Case {
        double ratio;
        QPoint origin;
        QRect logical;
        QRect device;
    };
    // As Qt places a window: the corner as a point, the size on its own (683 * 1.5 = 1024.5 -> 1025).
    const Case toDevice[] = {
        {1.5, {0, 0}, {0, 0, 683, 512}, {0, 0, 1025, 768}},
        {2.0, {1920, 0}, {1920, 0, 512, 384}, {1920, 0, 1024, 768}},
        {1.25, {0, 0}, {8, 16, 80, 40}, {10, 20, 100, 50}},
    };
    for (const Case& c : toDevice) {
        EXPECT_EQ(LogicalToDevice(c.logical, {c.origin, c.ratio}), c.device) << c.ratio;
    }
    // A full-screen rectangle of the logic becomes the window that covers the screen.
    const Case toLogical[] = {
        {1.5, {1920, 0}, {1920, 0, 683, 512}, {1920, 0, 1024, 768}},
        {2.0, {0, 0}, {0, 25, 1024, 359}, {0, 50, 2048, 718}},
        {1.25, {0, 0}, {0, 0, 1229, 691}, {0, 0, 1536, 864}},  // 1228.8, 691.2
    };
    for (const Case& c : toLogical) {
        EXPECT_EQ(DeviceToLogical(c.device, {c.origin, c.ratio}), c.logical) << c.ratio;
    }
}

TEST(DevicePixels, ARepaintCoversEveryDevicePixelAsked) {
    struct Case {
        double ratio;
        QRect device;
        QRect logical;
    };
    const Case cases[] = {
        {1.0, {10, 20, 30, 40}, {10, 20, 30, 40}},
        // Device 301 ... 302 lies in logical 200.67 ... 201.33: logical pixels 200 and 201.
        {1.5, {301, 100, 1, 3}, {200, 66, 2, 3}},  // rows 66.67 ... 68.67 -> 66 ... 69
        {2.0, {3, 3, 2, 2}, {1, 1, 2, 2}},         // 1.5 ... 2.5 -> 1 ... 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceToLogicalCovering(c.device, {{0, 0}, c.ratio}), c.logical) << c.ratio;
    }
}

}  // namespace
}  // namespace zp
