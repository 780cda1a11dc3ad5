// Fakes of the application's ports and a fixture that runs an Application in a temporary data
// folder against the fake desktop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/application.h"
#include "app/sensor_port.h"
#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/temp_folder.h"
#include "workflows/workflow_port.h"

namespace zp::testing {

// Remembers every message in the order shown; questions answer from a script (default Yes/OK).
class FakeMessages final : public AppMessages {
public:
    // One shown message. kind names the method that showed it, id is its number (error, close and
    // report boxes use fixed numbers; retry, readme and intro use 0), and detail holds any text
    // passed in.
    struct Shown {
        std::string kind;
        int32_t id = 0;
        std::string detail;
        bool operator==(const Shown&) const = default;
    };

    // Builds the text from the id so that a test can tell which id was asked for: id 42 gives
    // "text42".
    std::string Text(int32_t id) override { return "text" + std::to_string(id); }
    void ShowWarning(int32_t id) override {
        Add("warning", id);
        // The callback runs after the warning is recorded, so it already finds the warning in
        // All().
        if (onWarning) onWarning(id);
    }
    void ShowPlainWarning(int32_t id) override { Add("plainWarning", id); }
    void ShowInfo(int32_t id) override { Add("info", id); }
    void ShowTimedInfo(int32_t id) override { Add("timedInfo", id); }
    bool AskPlainYesNo(int32_t id) override {
        Add("ask", id);
        return NextAnswer();
    }
    void ShowFatal(int32_t id) override { Add("fatal", id); }
    bool AskRetryCancel(const std::string& text) override {
        Add("retryCancel", 0, text);
        return NextAnswer();
    }
    void ShowFileError(const std::string& name) override { Add("fileError", 10003, name); }
    void ShowSystemError(int32_t code) override { Add("systemError", 10001, std::to_string(code)); }
    void ShowInternalError(const std::string& detail) override { Add("internalError", 10001, detail); }
    bool ConfirmClose() override {
        Add("confirmClose", 10060);
        return NextAnswer();
    }
    void ShowSystemAspect() override { Add("systemAspect", 20401); }
    void ShowAccuracyReport() override { Add("accuracy", 20400); }
    void OpenReadme(const std::string& code) override { Add("readme", 0, code); }
    void OpenIntro(const std::string& code) override { Add("intro", 0, code); }

    // Returns a copy made under the lock, so the caller can go through it while other calls keep
    // adding.
    std::vector<Shown> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }
    // Ids in the order shown, including the fixed ids of the error boxes and 0 for retry, readme
    // and intro.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        for (const Shown& s : All()) ids.push_back(s.id);
        return ids;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.clear();
    }
    // Runs while a warning is "open": what the user does before answering it.
    std::function<void(int32_t)> onWarning;

    void QueueAnswer(bool yes) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(yes);
    }

private:
    // Every recording method comes through here, under the same mutex that All, Clear and the
    // answer queue use.
    void Add(const std::string& kind, int32_t id, const std::string& detail = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.push_back({kind, id, detail});
    }
    bool NextAnswer() {
        std::lock_guard<std::mutex> lock(mutex_);
        // With no queued answer a question gets true, so an unscripted question counts as Yes, OK,
        // Retry or a confirmed close.
        if (answers_.empty()) return true;
        const bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<bool> answers_;
};

// Scripts the sensor's answers through public fields and counts the calls the application makes.
class FakeSensor final : public SensorPort {
public:
    bool StartupCheck() override { return startupOk; }
    bool BuildGraph(FrameSink& sink) override {
        // Keeps the sink that BuildGraph was given; Reconnect replaces it only when present is
        // true.
        sink_ = &sink;
        return buildOk;
    }
    std::string ErrorText() const override { return "0x80004005\nno sensor"; }
    void Stop() override {
        ++stops;
        if (onStop) onStop();
    }
    bool IsSensorLost() override { return lost; }
    std::string BusyText() const override { return busyText; }
    // Every call counts as a try, including one that finds no sensor and returns false.
    bool Reconnect(FrameSink& sink) override {
        ++reconnectTries;
        if (!present) return false;
        sink_ = &sink;
        return true;
    }
    void ApplyStageSet(const StageSet& set) override { stageSets.push_back(set); }
    void ApplyInitialSettings() override { ++initialSettings; }
    // Returns the stored verdict on every tick until the test changes it.
    int32_t TickResponseMonitor() override { return verdict.load(); }
    void OnMediaType(const BitmapInfoHeader&) override { ++mediaTypes; }
    void BindFrame(uint8_t*, std::size_t) override { ++boundFrames; }
    void SetAutoExposure(bool on) override { autoExposure = on; }
    void ResetResponseMonitor() override { ++monitorResets; }
    void SetReceiverRequired(bool required) override { receiverRequired = required; }

    bool startupOk = true;
    std::atomic<bool> receiverRequired{true};
    bool buildOk = true;
    bool lost = false;
    // When false, each Reconnect fails but is still counted.
    bool present = true;  // a Reconnect finds the sensor
    std::string busyText;
    std::function<void()> onStop;  // runs inside Stop
    int reconnectTries = 0;
    std::vector<StageSet> stageSets;
    std::atomic<int32_t> verdict{0};
    std::atomic<int> stops{0};
    std::atomic<int> initialSettings{0};
    std::atomic<int> mediaTypes{0};
    std::atomic<int> boundFrames{0};
    std::atomic<bool> autoExposure{false};
    std::atomic<int> monitorResets{0};
    FrameSink* sink_ = nullptr;
};

// Workflows whose steps answer scripted results. With no script a step answers 2 (go on).
class ScriptedWorkflows final : public WorkflowPort {
public:
    // The workflows work on the application's mode state and report through lastMessageId.
    void Attach(Application& app) {
        // StartApp calls Attach before Start. Until then these pointers are null, and
        // StartGainFinding, AutoStartMeasuring and any scripted message id write through them.
        modes_ = &app.Modes();
        lastMessage_ = &app.LastMessageId();
    }

    // ---- scripts ----
    void QueueResult(int32_t result, int32_t messageId = 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        // All step methods take from this one queue, first in first out, so queued results must
        // follow the order of steps the test expects.
        results_.push_back({result, messageId});
    }
    std::function<void()> onStart;               // runs inside every Start…
    std::function<void()> onRelayoutPattern;     // runs inside RelayoutPattern
    std::function<void()> onTrackFrame;          // runs inside TrackFrame (capture thread)
    // The point that every TrackFrame hands back, unless onTrackFrame changes it first.
    TrackedPoint trackedPoint{100, 100};
    bool coverageOutside = false;
    bool coverageRealign = false;
    bool reuseStored = false;
    bool rebuildOk = true;
    bool restoreOk = true;
    bool hotSpotsEmpty = true;

    // ---- what happened ----
    std::atomic<int> autoStarts{0}, manualStarts{0}, gainStarts{0}, trackStarts{0}, relayouts{0};
    std::atomic<int> autoSteps{0}, manualSteps{0}, gainSteps{0}, trackFrames{0};
    std::atomic<int> saves{0}, writes{0}, forgets{0}, moves{0}, parks{0}, reuses{0}, rebuilds{0};
    std::atomic<int> measuringStarts{0}, repeatClears{0}, profileResets{0}, aspectTakes{0};
    std::atomic<int> resizes{0}, patternRelayouts{0}, hotSpotClears{0};
    std::atomic<int> storedRestores{0};
    std::vector<LayoutValues> layoutValues;  // every LayOutPattern, in order
    std::atomic<int> spotsOutside{0}, buttonReleases{0};
    TipButtonSettings tipButton;
    std::atomic<int32_t> patternKind{0}, cornerIndex{0};
    std::vector<uint32_t> manualInputs;
    BoardGeometry board;
    TrackedPoint lastMove{};

    void StartAutoAlign() override { ++autoStarts; Started(); }
    void StartManualAlign() override { ++manualStarts; Started(); }
    void StartGainFinding() override {
        ++gainStarts;
        // Gain step 1 is set before onStart runs, so the callback sees the started step.
        modes_->gainStep = 1;
        Started();
    }
    void StartTracking() override { ++trackStarts; Started(); }
    void RelayoutAutoAlign() override { ++relayouts; }

    int32_t AutoStep(int32_t) override { ++autoSteps; return Next(); }
    int32_t ManualStep() override { ++manualSteps; return Next(); }
    int32_t GainStep(int32_t) override { ++gainSteps; return Next(); }
    int32_t TrackFrame(TrackedPoint& point) override {
        ++trackFrames;
        // The callback runs before the point is written, so a change it makes to trackedPoint
        // takes effect in this same frame.
        if (onTrackFrame) onTrackFrame();
        point = trackedPoint;
        return Next();
    }

    void AutoStartMeasuring() override {
        ++measuringStarts;
        // Moves auto alignment on to step 2, as if measuring had begun.
        modes_->autoStep = 2;
    }
    void ManualInput(uint32_t message) override { manualInputs.push_back(message); }
    void ClearManualRepeatCount() override { ++repeatClears; }
    bool ManualWaitCursor() const override { return false; }

    bool CoverageOutside() override { return coverageOutside; }
    bool AskCoverageRealign() override { return coverageRealign; }
    void SaveAlignment() override { ++saves; }
    void WriteAlignmentRecord() override { ++writes; }
    bool ReuseStoredAlignment() override { ++reuses; return reuseStored; }
    bool RebuildForDisplay() override { ++rebuilds; return rebuildOk; }
    bool RestoreStoredAlignment() override {
        ++storedRestores;
        return restoreOk;
    }

    void SetBoardGeometry(const BoardGeometry& geometry) override { board = geometry; }
    void OnScreenResized(int, int) override { ++resizes; }
    void RelayoutPattern() override {
        ++patternRelayouts;
        if (onRelayoutPattern) onRelayoutPattern();
    }
    void LayOutPattern(const LayoutValues& values) override { layoutValues.push_back(values); }
    void SetPattern(int32_t kind, int32_t corner) override {
        // Both values are atomic, so PatternKind can read them from another thread.
        patternKind = kind;
        cornerIndex = corner;
    }
    int32_t PatternKind() const override { return patternKind; }

    void PointerForget() override { ++forgets; }
    void PointerMoveTo(TrackedPoint point) override {
        lastMove = point;
        ++moves;
    }
    void PointerMoveToClientPoint(int, int) override { ++parks; }
    void SetTipButton(const TipButtonSettings& settings) override { tipButton = settings; }
    void PointerSpotOutside() override { ++spotsOutside; }
    void PointerReleaseButtons() override { ++buttonReleases; }

    bool HotSpotsEmpty() const override { return hotSpotsEmpty; }
    void ClearHotSpots() override { ++hotSpotClears; }
    void MarkSensorProfileNotApplied() override { ++profileResets; }
    void TakeDisplayAspectFromRecord() override { ++aspectTakes; }

private:
    struct Scripted {
        int32_t result;
        int32_t messageId;
    };
    int32_t Next() {
        // An unscripted step answers 2 and leaves lastMessageId unchanged; a scripted message id
        // of 0 also leaves it unchanged.
        Scripted next{2, 0};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!results_.empty()) {
                next = results_.front();
                results_.pop_front();
            }
        }
        // Written after the lock is released, once the entry has been taken from the queue.
        if (next.messageId != 0) *lastMessage_ = next.messageId;
        return next.result;
    }
    void Started() {
        if (onStart) onStart();
    }
    ModeState* modes_ = nullptr;
    // Points at the application's shared last message id; a nonzero scripted id overwrites it.
    SharedInt32* lastMessage_ = nullptr;
    std::mutex mutex_;
    std::deque<Scripted> results_;
};

// An application in a fresh data folder holding a complete default set.
class AppHarness : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes an alignment record of the given grade (before StartApp).
    void StoreAlignmentGrade(int32_t grade);
    void StoreOptions(const OptionRecord& options);

    // Constructs the application and runs its start-up up to the message loop.
    bool StartApp();
    // StartApp, the first frame, and the requests it posts: the application waits in auto
    // alignment for the user (or wherever StartWorkflows leads).
    void StartRunning();
    // Delivers every posted message (and what those post) to the window procedure.
    void Pump();
    // One frame from the sensor.
    void Frame();
    // A key press with the given modifier keys held.
    void KeyDown(uint32_t virtualKey, std::initializer_list<uint32_t> held = {});
    void KeyUp(uint32_t virtualKey);
    void Command(uint32_t id);
    // Sets the mode as if the workflows had got there (frames open).
    void ForceMode(int32_t mode, int32_t step = 0);
    bool Posted(uint32_t type, intptr_t argument);

    test::TempFolder scratch_{"zp_app_test"};
    // Initialised from scratch_, which works only because scratch_ is declared first.
    std::filesystem::path folder_ = scratch_.Path();
    std::filesystem::path previous_;
    FakeDesktop desktop_;
    FakeMessages messages_;
    FakeSensor sensor_;
    ScriptedWorkflows workflows_;
    // Declared after the fakes, so it is destroyed before them even without the reset in TearDown.
    std::unique_ptr<Application> app_;
    // Only Pump fills this list; Posted and the helpers that call the procedure directly add
    // nothing to it.
    std::vector<FakeDesktop::Posted> posted_;  // everything delivered by Pump
    // 320 * 240 * 3 = 230400 zero bytes, handed to OnFrame with that size on every Frame call.
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(320 * 240 * 3, 0);
};

}  // namespace zp::testing
