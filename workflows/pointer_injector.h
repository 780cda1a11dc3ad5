// Moves the system pointer to screen points with one absolute move each. Used from the capture
// thread (MoveTo, Forget) and the main thread (MoveToClientPoint, Rescale); every use holds
// the injector's lock, so a move never mixes the state of two calls.
#pragma once

#include <cstdint>
#include <mutex>

#include <opencv2/core/types.hpp>

#include "workflows/desktop_metrics.h"
#include "workflows/pointer_output.h"

namespace zp {

inline constexpr int32_t kAbsoluteRange = 65535;

class PointerInjector {
public:
    // Reads the desktop size at once; the output and the metrics must outlive the injector.
    PointerInjector(PointerOutput& output, const DesktopSizeSource& desktop);

    // Reads the desktop size again and recomputes both scales; the last point stays.
    void Rescale();
    // The dead band (a whole pixel per axis from the last point) and the scaling to 0 ... 65535;
    // updates the last point.
    cv::Point ToAbsoluteCoordinates(float x, float y);
    void MoveTo(float x, float y);
    // clientOrigin: the screen position of the main window's client area.
    void MoveToClientPoint(cv::Point client, cv::Point clientOrigin);
    // The next move is sent without the dead band.
    void Forget();
    // Replaces the output (e.g. a recorder in simulation); null means no output.
    void SetOutput(PointerOutput* output);

    cv::Point2f LastPoint() const;
    cv::Point LastAbsolute() const;
    cv::Size Desktop() const;

private:
    cv::Point ToAbsoluteLocked(float x, float y);
    void SendLocked(float x, float y);

    mutable std::mutex mutex_;
    PointerOutput* output_;
    const DesktopSizeSource& desktop_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    cv::Point2f last_{-1.0f, -1.0f};
    cv::Point lastAbsolute_{0, 0};
};

}  // namespace zp
