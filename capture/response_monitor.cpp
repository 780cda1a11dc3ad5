/*
 * Counts frames in windows of at least one second, timed from the last Reset. Once more than ten
 * windows have closed, it gives one verdict for that run: slow when more than eight of them ran
 * below the threshold, otherwise normal. Both counts then start again, and every other Tick
 * returns kNoVerdict.
 */
#include "capture/response_monitor.h"

#include <chrono>

namespace zp {

namespace {
constexpr double kStandardRate = 30.0;
constexpr double kSlowRateAtStandard = 16.0;
constexpr int32_t kWindowsPerVerdict = 10;  // a verdict once more than ten windows closed
constexpr int32_t kSlowWindowsForSlow = 8;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ResponseMonitor::ResponseMonitor(std::function<double()> clockSeconds)
    : clock_(clockSeconds ? std::move(clockSeconds) : std::function<double()>(SteadySeconds)) {
    Reset();
}

void ResponseMonitor::Reset() {
    reference_ = clock_();
    now_ = 0.0;
    windowStart_ = 0.0;
    frames_ = 0;
    verdict_ = kNoVerdict;
    rate_ = nominal_;
    slowWindows_ = 0;
    windows_ = 0;
}

void ResponseMonitor::SetNominalRate(double framesPerSecond) {
    if (framesPerSecond > 0.0) nominal_ = framesPerSecond;
}

int32_t ResponseMonitor::Tick() {
    now_ = clock_() - reference_;
    verdict_ = kNoVerdict;
    frames_ += 1;
    const double elapsed = now_ - windowStart_;
    if (elapsed >= 1.0) {
        // The frame that closes the window is counted in it: 31 frames over 1.03 s give a rate of
        // about 30.1.
        rate_ = frames_ / elapsed;
        frames_ = 0;
        windows_ += 1;
        windowStart_ = now_;
        // The threshold scales with the nominal rate: 16 frames per second at 30, 8 at 15.
        if (rate_ < kSlowRateAtStandard * nominal_ / kStandardRate) {
            slowWindows_ += 1;
        }
    }
    if (windows_ > kWindowsPerVerdict) {
        verdict_ = slowWindows_ > kSlowWindowsForSlow ? kSlow : kNormal;
        windows_ = 0;
        slowWindows_ = 0;
    }
    return verdict_;
}

}  // namespace zp
