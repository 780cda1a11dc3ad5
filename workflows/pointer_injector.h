// Moves the system pointer to screen points with one absolute move each. Used from the capture
// thread (MoveTo, Forget) and the main thread (MoveToClientPoint, Rescale); every use holds
// the injector's lock, so a move never mixes the state of two calls.
//
// With the tip button on, the frames' spots also press and release the pointer's buttons
// (workflows/tip_button.h); the button state lives under the same lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include <opencv2/core/types.hpp>

#include "workflows/desktop_metrics.h"
#include "workflows/pointer_output.h"
#include "workflows/tip_button.h"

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
    // clientOrigin: the screen position of the main window's client area. A held tip button
    // is let up first.
    void MoveToClientPoint(cv::Point client, cv::Point clientOrigin);
    // The next move is sent without the dead band.
    void Forget();
    // Replaces the output (e.g. a recorder in simulation); null means no output.
    void SetOutput(PointerOutput* output);

    // ---- The tip button (off unless set) ----------------------------------------------------
    // New settings; turning the mode off lets a held button up first.
    void SetTipButton(const TipButtonSettings& settings);
    TipButtonSettings TipSettings() const;
    // Tracking starts: the button state begins afresh.
    void ResetTipButton();
    // A tracking frame whose spot fell outside the desktop: for the button, no spot.
    void SpotOutside();
    // Every way out of tracking: a held button goes up at once, and nothing is pressed again
    // until the pen has been lifted.
    void ReleaseButtons();
    bool TipButtonHeld() const;
    // The clock the hold and double-click times are measured with (tests set their own).
    void SetClock(std::function<int64_t()> nowMs);

    cv::Point2f LastPoint() const;
    cv::Point LastAbsolute() const;
    cv::Size Desktop() const;

private:
    cv::Point ToAbsoluteLocked(float x, float y);
    void SendLocked(float x, float y);
    void SendEventsLocked(const TipEvents& events);
    int64_t NowMs() const;

    mutable std::mutex mutex_;
    PointerOutput* output_;
    const DesktopSizeSource& desktop_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    cv::Point2f last_{-1.0f, -1.0f};
    cv::Point lastAbsolute_{0, 0};
    cv::Point2f lastRequested_{-1.0f, -1.0f};  // the point of the last move, before the dead band
    bool pressMade_ = false;
    cv::Point2f lastPressPoint_;    // the last press's point, as the tip button named it
    cv::Point lastPressAbsolute_;   // ... and where it went
    TipButton tip_;
    std::function<int64_t()> clock_;
};

}  // namespace zp
