/*
 * Turns the feed's copy of the last camera frame into an upright QImage with the alignment region
 * marked. It draws that image unscaled at the centre of the client area, but only while the main
 * window is shown.
 */
#include "ui/screens/camera_preview.h"

#include <QPainter>
#include <opencv2/core.hpp>

#include "vision/image_ops.h"

namespace zp {

QImage PreviewImage(const cv::Mat& frame, cv::Rect alignmentRoi) {
    if (frame.empty() || frame.type() != CV_8UC3) return QImage();
    // The marker is drawn into a clone, so the feed's frame stays unmarked.
    cv::Mat marked = frame.clone();
    // Yellow in the frame's blue-green-red order; the marker is drawn in camera coordinates.
    if (!alignmentRoi.empty()) DrawRectMarker(marked, alignmentRoi, cv::Scalar(0, 255, 255), 1, true);
    cv::Mat upright;
    // Flip code 0 mirrors the rows, turning the bottom-up frame upright after the marker was
    // placed in camera coordinates.
    cv::flip(marked, upright, 0);
    const QImage view(upright.data, upright.cols, upright.rows, static_cast<qsizetype>(upright.step),
                      QImage::Format_BGR888);
    return view.copy();  // owns its pixels once `upright` is gone
}

QRect PreviewRect(const QRect& client, int frameWidth, int frameHeight) {
    // With client width 800 and frame width 320, the left edge is client.left() + 240. A frame
    // larger than the client gets negative offsets and overhangs both sides equally.
    return QRect(client.left() + (client.width() - frameWidth) / 2, client.top() + (client.height() - frameHeight) / 2,
                 frameWidth, frameHeight);
}

void DrawCameraPreview(QPainter& painter, const QRect& client, const ScreenSource& source) {
    if (!source.MainWindowShown()) return;
    const QImage image = PreviewImage(source.Feed().Preview(), source.AlignmentRoi());
    if (image.isNull()) return;
    painter.drawImage(PreviewRect(client, image.width(), image.height()).topLeft(), image);
}

}  // namespace zp
