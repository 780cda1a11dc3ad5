// Watches the rate at which frames arrive and judges it every eleven one-second windows.
#pragma once

#include <cstdint>
#include <functional>

namespace zp {

class ResponseMonitor {
public:
    enum Verdict : int32_t { kNoVerdict = 0, kSlow = 1, kNormal = 2 };

    // clockSeconds reads a monotonic clock in seconds; the default is the steady clock.
    explicit ResponseMonitor(std::function<double()> clockSeconds = {});

    void Reset();
    // The rate the camera was asked for; a window is slow below the same share of it as 16 is
    // of the standard 30. Takes effect at once and survives Reset.
    void SetNominalRate(double framesPerSecond);
    double NominalRate() const { return nominal_; }
    // Once at the start of every delivered frame, whether or not the frame is then used.
    int32_t Tick();

    double Now() const { return now_; }
    double MeasuredRate() const { return rate_; }
    int32_t Verdict() const { return verdict_; }

private:
    std::function<double()> clock_;
    double reference_ = 0.0;
    double now_ = 0.0;
    double windowStart_ = 0.0;
    int32_t frames_ = 0;
    int32_t verdict_ = 0;
    double nominal_ = 30.0;
    double rate_ = 30.0;
    int32_t slowWindows_ = 0;
    int32_t windows_ = 0;
};

}  // namespace zp
