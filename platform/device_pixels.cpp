/*
 * Converts between Qt's logical pixels and the window system's device pixels by scaling distances
 * from a screen's top-left corner by the screen's ratio, and lets a painter work in device pixels.
 * ScaleOf gives the corner and ratio that every conversion takes; points round each coordinate to
 * the nearest pixel, rectangles convert the corner and the size on their own, and the covering
 * form rounds outward. DeviceGeometry prefers the platform screen's own rectangle when it agrees
 * with Qt's, and DevicePainting restores the painter when it goes.
 */
#include "platform/device_pixels.h"

#include <QFont>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <qpa/qplatformscreen.h>

namespace zp {
namespace {

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

QPoint LogicalToDevice(QPoint logical, const ScreenScale& scale) {
    const QPoint from = logical - scale.origin;
    // Example: corner (1920, 0), ratio 1.5, logical (2020, 10): distance (100, 10) scales to (150,
    // 15), giving device (2070, 15).
    return scale.origin + QPoint(Rounded(from.x() * scale.ratio), Rounded(from.y() * scale.ratio));
}

QPoint DeviceToLogical(QPoint device, const ScreenScale& scale) {
    const QPoint from = device - scale.origin;
    // The reverse of the above: device (2070, 15) is (150, 15) from the corner, divided by 1.5
    // gives (100, 10), so logical (2020, 10).
    return scale.origin + QPoint(Rounded(from.x() / scale.ratio), Rounded(from.y() / scale.ratio));
}

int LogicalToDeviceLength(int logical, double ratio) { return Rounded(logical * ratio); }

QSize LogicalToDeviceSize(QSize logical, double ratio) {
    return {LogicalToDeviceLength(logical.width(), ratio), LogicalToDeviceLength(logical.height(), ratio)};
}

// Rectangles go as Qt takes a window's geometry to the window system: the corner as a point,
// the size scaled on its own.
QRect LogicalToDevice(const QRect& logical, const ScreenScale& scale) {
    // Because the size is scaled on its own, the far edge can differ from the scaled far corner:
    // ratio 1.5, x 1, width 1 gives x 2 and width 2 (edge 4), while the edge 2 alone scales to 3.
    return {LogicalToDevice(logical.topLeft(), scale), LogicalToDeviceSize(logical.size(), scale.ratio)};
}

QRect DeviceToLogical(const QRect& device, const ScreenScale& scale) {
    return {DeviceToLogical(device.topLeft(), scale),
            QSize(Rounded(device.width() / scale.ratio), Rounded(device.height() / scale.ratio))};
}

// Left and top edges round down and the exclusive right and bottom edges (left plus width) round
// up. Example: ratio 2, origin 0, device x 3 width 3 (edge 6): left floor(1.5) = 1, right ceil(3)
// = 3, so logical x 1 width 2, which covers device 2 to 5.
QRect DeviceToLogicalCovering(const QRect& device, const ScreenScale& scale) {
    const auto down = [&scale](int value, int origin) {
        return origin + static_cast<int>(std::floor((value - origin) / scale.ratio));
    };
    const auto up = [&scale](int value, int origin) {
        return origin + static_cast<int>(std::ceil((value - origin) / scale.ratio));
    };
    const int left = down(device.left(), scale.origin.x());
    const int top = down(device.top(), scale.origin.y());
    const int right = up(device.left() + device.width(), scale.origin.x());
    const int bottom = up(device.top() + device.height(), scale.origin.y());
    return {left, top, right - left, bottom - top};
}

ScreenScale ScaleOf(const QScreen* screen) {
    // No screen gives the default: corner (0, 0) and ratio 1, with which every conversion leaves
    // its values unchanged.
    if (screen == nullptr) return {};
    const double ratio = screen->devicePixelRatio();
    // A ratio that is not above zero becomes 1, so the divisions in the conversions never divide
    // by zero.
    return {screen->geometry().topLeft(), ratio > 0.0 ? ratio : 1.0};
}

QRect DeviceGeometry(const QScreen* screen) {
    if (screen == nullptr) return {};
    const QRect logical = screen->geometry();
    const ScreenScale scale = ScaleOf(screen);
    // The window system's size is exact where the scaled one would round (683 * 1.5 = 1024.5 for
    // a 1024 pixel wide screen); a platform that reports a changed geometry only to Qt (the
    // off-screen one) keeps an older size, which the logical geometry then no longer matches.
    if (const QPlatformScreen* platform = screen->handle()) {
        const QRect native = platform->geometry();
        const QSize back(Rounded(native.width() / scale.ratio), Rounded(native.height() / scale.ratio));
        // The native rectangle is used only when its corner is Qt's and its size divided back
        // gives Qt's size: a 1024 wide native screen at ratio 1.5 divides to 682.67, rounded 683,
        // which matches and yields 1024 where scaling 683 would give 1025.
        if (native.topLeft() == logical.topLeft() && back == logical.size()) return native;
    }
    return LogicalToDevice(logical, scale);
}

QRect DeviceGeometryOfWindow(const QWidget* window) {
    if (window == nullptr) return {};
    const QRect logical = window->geometry();
    // A widget whose screen is null converts at ratio 1, by ScaleOf's default.
    return LogicalToDevice(logical, ScaleOf(window->screen()));
}

DevicePainting::DevicePainting(QPainter& painter, double ratio) : painter_(painter) {
    painter_.save();
    // The save comes before the early return, so the destructor's restore always has a save to
    // match.
    if (ratio <= 0.0 || ratio == 1.0) return;
    // With coordinates scaled by 1 / ratio one painter unit is one device pixel; the font grows by
    // the ratio so text keeps its size: ratio 2 turns a 12 pixel font into 24 units, which paint
    // 12 logical pixels tall.
    painter_.scale(1.0 / ratio, 1.0 / ratio);
    QFont font = painter_.font();
    // A font set in pixels reports a positive pixel size; otherwise its size is in points and is
    // scaled as such.
    if (font.pixelSize() > 0) {
        font.setPixelSize(Rounded(font.pixelSize() * ratio));
    } else {
        font.setPointSizeF(font.pointSizeF() * ratio);
    }
    painter_.setFont(font);
}

DevicePainting::~DevicePainting() { painter_.restore(); }

}  // namespace zp
