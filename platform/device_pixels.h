// Device pixels and Qt's logical pixels. The logic works in the pen monitor's device pixels (the
// window system's own pixels); Qt scales each screen by its device pixel ratio (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS, Xft.dpi). On X11 Qt keeps a screen's native top-left corner and divides
// only the distances from it by the screen's ratio, so a logical point p on a screen whose corner
// is o stands for the device point o + (p - o) * ratio.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;
class QScreen;
class QWidget;

namespace zp {

// One screen's scaling: its top-left corner (the same in both kinds of pixels) and its ratio.
struct ScreenScale {
    QPoint origin;
    double ratio = 1.0;
};

// A logical point (or rectangle, its edges rounded to the nearest device pixel) in device pixels.
QPoint LogicalToDevice(QPoint logical, const ScreenScale& scale);
QRect LogicalToDevice(const QRect& logical, const ScreenScale& scale);
// A device point in logical pixels, rounded to the nearest.
QPoint DeviceToLogical(QPoint device, const ScreenScale& scale);
// The logical rectangle that a device rectangle's edges round to.
QRect DeviceToLogical(const QRect& device, const ScreenScale& scale);
// The smallest logical rectangle that covers every device pixel of `device` (for repaints).
QRect DeviceToLogicalCovering(const QRect& device, const ScreenScale& scale);
// A logical length in device pixels, rounded.
int LogicalToDeviceLength(int logical, double ratio);

// The scaling of a screen (ratio 1 at the origin for none).
ScreenScale ScaleOf(const QScreen* screen);
// The screen's rectangle in device pixels: the window system's own when Qt's logical geometry is
// made from it, else the logical one scaled.
QRect DeviceGeometry(const QScreen* screen);
// A widget's rectangle (window: its frame-less geometry on the screen) in device pixels of the
// screen it stands on.
QRect DeviceGeometryOfWindow(const QWidget* window);

// Makes a painter on a widget paint in the widget's device pixels: coordinates are scaled by
// 1 / ratio and the font by the ratio, so that text keeps its size on the screen. The painter's
// state comes back when the object goes.
class DevicePainting {
public:
    DevicePainting(QPainter& painter, double ratio);
    ~DevicePainting();
    DevicePainting(const DevicePainting&) = delete;
    DevicePainting& operator=(const DevicePainting&) = delete;

private:
    QPainter& painter_;
};

// A logical size in device pixels (a widget's client area), rounded.
QSize LogicalToDeviceSize(QSize logical, double ratio);

}  // namespace zp
