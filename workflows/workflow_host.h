// What the pen workflows need from the shell around them: the state it shares with the
// capture thread, the window, the cursor, the settle timer and the numbered messages. The
// application implements it over its own state and the desktop; tests use a fake.
//
// Threads: calls marked "any thread" may come from the capture thread inside a workflow step;
// those that show something (repaint, message boxes) hand the work to the main thread and
// wait for it there.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "board/alignment_pattern.h"
#include "workflows/desktop_metrics.h"
#include "workflows/frame_gates.h"
#include "workflows/mode_state.h"
#include "workflows/shared_int.h"

namespace zp {

// Ids of the messages and texts the workflows show themselves (in their own namespace: the
// shell names some of the same messages).
namespace workflow_text {
inline constexpr int32_t kTooManyHotSpots = 10026;
inline constexpr int32_t kSmallHotSpot = 10027;
inline constexpr int32_t kLightChanged = 10030;
inline constexpr int32_t kAllDotsDone = 20301;
inline constexpr int32_t kSomeDotsLost = 20302;
inline constexpr int32_t kTooFewDots = 20303;
inline constexpr int32_t kHotSpotFound = 20307;
inline constexpr int32_t kNoHotSpot = 20308;
}  // namespace workflow_text


class WorkflowHost : public DesktopSizeSource {
public:
    // ---- State shared with the shell (any thread) ------------------------------------------
    virtual ModeState& Modes() = 0;
    virtual FrameGates& Gates() = 0;
    virtual SharedInt32& LastMessageId() = 0;
    virtual SharedInt32& SettleCountdown() = 0;
    virtual SharedInt32& SettleWaiting() = 0;
    // Gain levels the user chose (index of the stage set in use).
    virtual int32_t AlignGainLevel() const = 0;
    virtual int32_t ThresholdGainLevel() const = 0;

    // ---- Settle timer (any thread) ---------------------------------------------------------
    // Starts the one-shot settle timer; its expiry clears the settle state. True when it runs
    // (SettleWaiting is then set by the host or by the caller).
    virtual bool StartSettleTimer(uint32_t periodMs) = 0;
    virtual void StopSettleTimer() = 0;

    // ---- Clock (any thread) ------------------------------------------------------------------
    // Milliseconds of a steady clock, for waits longer than a few frames (a camera's frame rate
    // is not known well enough to count them). Tests give their own.
    virtual int64_t NowMs() const {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // ---- Window (any thread) ---------------------------------------------------------------
    // Paints the main window now; frames are dropped meanwhile.
    virtual void RepaintNow() = 0;
    // The camera preview, the corner panel or the sweep progress has new content.
    virtual void FeedUpdated() = 0;
    virtual void ShowOverlay() = 0;
    virtual void HideOverlay() = 0;
    virtual void ShowWaitCursor(bool wait) = 0;
    virtual void Beep() = 0;
    // Brings the main window to the top and activates it (posted, not waited for).
    virtual void RequestActivate() = 0;
    // Screen position of the main window's client area.
    virtual cv::Point ClientOrigin() const = 0;
    // Metrics the alignment pattern is laid out with.
    virtual LayoutMetrics PatternMetrics() const = 0;

    // ---- Messages (any thread; they wait for the answer) -----------------------------------
    virtual void ShowWarning(int32_t id) = 0;  // numbered warning with countdown (10027)
    virtual void ShowNotice(int32_t id) = 0;   // plain information (20301, 20308)
    virtual bool AskYesNo(int32_t id) = 0;     // plain question, true for Yes (20302, 20303, 20307)
    // The coverage window with the camera frame's outline on the screen, and question 10024;
    // true for Yes (align again).
    virtual bool AskCoverageRealign(const std::array<cv::Point, 16>& outline) = 0;
};

}  // namespace zp
