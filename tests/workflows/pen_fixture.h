// A workflow context on fakes: a scripted shell, a sensor whose tuning control is a number,
// and a frame record of a small synthetic camera whose frames the tests paint.
#pragma once

#include <deque>
#include <vector>

#include <opencv2/core.hpp>

#include "workflows/workflow_context.h"

namespace zp::test {

class FakeHost final : public WorkflowHost {
public:
    ModeState modes;
    FrameGates gates;
    SharedInt32 lastMessageId{0};
    SharedInt32 settleCountdown{0};
    SharedInt32 settleWaiting{0};
    int32_t alignLevel = 1;
    int32_t thresholdLevel = 1;
    bool timerWorks = true;
    int timerStarts = 0;
    int timerStops = 0;
    int repaints = 0;
    int feedUpdates = 0;
    int beeps = 0;
    int activations = 0;
    bool overlayShown = false;
    bool waitCursor = false;
    cv::Size desktop{1024, 768};
    int64_t nowMs = 0;  // the clock: the tests move it on
    std::vector<int32_t> warnings;
    std::vector<int32_t> notices;
    std::vector<int32_t> questions;
    std::deque<bool> answers;  // for AskYesNo; No when empty

    ModeState& Modes() override { return modes; }
    FrameGates& Gates() override { return gates; }
    SharedInt32& LastMessageId() override { return lastMessageId; }
    SharedInt32& SettleCountdown() override { return settleCountdown; }
    SharedInt32& SettleWaiting() override { return settleWaiting; }
    int32_t AlignGainLevel() const override { return alignLevel; }
    int32_t ThresholdGainLevel() const override { return thresholdLevel; }
    bool StartSettleTimer(uint32_t) override {
        ++timerStarts;
        return timerWorks;
    }
    void StopSettleTimer() override { ++timerStops; }
    int64_t NowMs() const override { return nowMs; }
    void RepaintNow() override { ++repaints; }
    void FeedUpdated() override { ++feedUpdates; }
    void ShowOverlay() override { overlayShown = true; }
    void HideOverlay() override { overlayShown = false; }
    void ShowWaitCursor(bool wait) override { waitCursor = wait; }
    void Beep() override { ++beeps; }
    void RequestActivate() override { ++activations; }
    cv::Point ClientOrigin() const override { return {0, 0}; }
    LayoutMetrics PatternMetrics() const override {
        return LayoutMetrics{0, 0, desktop.width, desktop.height, 0, 0, 0, 16};
    }
    void ShowWarning(int32_t id) override { warnings.push_back(id); }
    void ShowNotice(int32_t id) override { notices.push_back(id); }
    bool AskYesNo(int32_t id) override {
        questions.push_back(id);
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskCoverageRealign(const std::array<cv::Point, 16>&) override { return false; }
    cv::Size DesktopSize() const override { return desktop; }
};

class FakeSensor final : public SensorTuning {
public:
    std::vector<StageSet> applied;
    int32_t value = 50;
    int32_t rangeMin = -10;
    std::vector<int32_t> writes;
    bool autoExposure = false;

    bool ApplyStageSet(const StageSet& set) override {
        applied.push_back(set);
        value = set.brightness;
        return true;
    }
    bool TuningIsExposure() const override { return false; }
    int32_t TuningCurrentValue() const override { return value; }
    bool SetTuningValue(int32_t v) override {
        writes.push_back(v);
        value = v;
        return true;
    }
    int32_t TuningRangeMinimum() const override { return rangeMin; }
    void SetAutoExposure(bool on) override { autoExposure = on; }
};

class NullFiles final : public AlignmentFiles {
public:
    bool WriteAlignment(const AlignmentRecord&) override { return true; }
    bool WriteDisplayAspect(const DisplayAspectRecord&) override { return true; }
    bool WriteLensTable(const LensTable&) override { return true; }
};

// Camera 320 x 240 (or as asked) looking straight at a 1024 x 768 desktop: screen point =
// 4 x camera point - (128, 96), so the screen spans camera (32, 24) ... (288, 216).
struct PenFixture {
    explicit PenFixture(int width = 320, int height = 240);

    // Paints every frame pixel in all three channels; the tests then draw spots.
    void Paint(uint8_t value);
    void Spot(cv::Rect rect, uint8_t value, int channel = kChannelRed);
    // The spot threshold gain finding would leave: level inside the screen's region, 255 out.
    void FlatThreshold(uint8_t level);

    FakeHost host;
    FakeSensor sensor;
    NullFiles files;
    FrameRecord frame;
    SpotFinder finder;
    CameraModel model;
    AlignmentPattern pattern;
    DisplayAspectState aspect{host};
    DisplayAspectRecord aspectRecord;
    AlignmentRecord alignment;
    LensTable lenses;
    ParamRecord param;
    ScreenCorrection correction;
    ScreenFeed feed;
    NullPointerOutput pointer;
    cv::Mat pixels;  // the frame's bytes
    WorkflowContext ctx{frame, finder, model, pattern, aspect, aspectRecord, alignment, lenses,
                        files, param,  correction, sensor, host, feed, pointer};
    WorkflowState st;
};

}  // namespace zp::test
