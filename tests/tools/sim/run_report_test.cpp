// The full run's report and its check of a scenario's expectations, on hand-made numbers.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/frame_meter.h"
#include "sim/message_answers.h"
#include "sim/run_report.h"

namespace zp::sim {
namespace {

// Every limit of the "all_hold" case below equals one of these values: grade 4, mean 1.25, p95
// 3.5, max 7.0, mode 8, one still-pen move and 2 % dropped. Raising or lowering one limit slightly
// therefore fails exactly that check. The 2 % comes from (1000 − 980 + 0 skipped) / (1000 + 0) =
// 20 / 1000. track holds the frame count, the median and the p99.
RunResults GoodRun() {
    RunResults r;
    r.scenario = "hand-made";
    r.seconds = 62.0;
    r.alignment.grade = 4;
    r.pointer.moves = 900;
    r.pointer.measured = 800;
    r.pointer.mean = 1.25;
    r.pointer.p95 = 3.5;
    r.pointer.max = 7.0;
    r.pointer.stillPenMoves = 1;
    r.frames.delivered = 1000;
    r.frames.handled = 980;
    r.frames.skipped = 0;
    r.track = {500, 812.0, 1530.5};
    r.finalMode = 8;
    // 10041 is the message the "message_unwanted" case forbids, and 10024 the one "all_hold"
    // requires.
    r.messagesShown = {10041, 10024};
    return r;
}

// getline splits on '\n' and adds no empty element for a trailing newline, so back() is the
// report's last text line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The four closing lines have a fixed layout: p95 and max with two decimals, track times with one,
// and dropped derived as 1000 − 980 = 20 because nothing was skipped.
TEST(RunReport, EndsWithTheFourScriptLinesExactly) {
    const RunResults r = GoodRun();
    const std::vector<std::string> lines = Lines(FormatReport(r, {}));
    ASSERT_GE(lines.size(), 4U);
    // The ASSERT_GE above keeps lines.end() - 4 inside the vector.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail[0], "grade 4");
    EXPECT_EQ(tail[1], "pointer_error_px mean 1.25 p95 3.50 max 7.00");
    EXPECT_EQ(tail[2], "frames delivered 1000 handled 980 dropped 20");
    EXPECT_EQ(tail[3], "track_us median 812.0 p99 1530.5");
}

TEST(RunReport, NamesEveryFailedExpectationAboveTheScriptLines) {
    // FormatReport prints the given failures as they are, after "FAILED ". It does not check them
    // against the results, so the grade line still reads 4.
    const std::string text = FormatReport(GoodRun(), {"grade_min: grade 2 is below 3"});
    const std::vector<std::string> lines = Lines(text);
    EXPECT_NE(text.find("FAILED grade_min: grade 2 is below 3"), std::string::npos);
    EXPECT_EQ(lines[lines.size() - 4], "grade 4");
    // The script lines are the report's last lines, also when something failed.
    const std::regex script(R"(grade \d\npointer_error_px mean [0-9.]+ p95 [0-9.]+ max [0-9.]+\n)"
                            R"(frames delivered \d+ handled \d+ dropped \d+\ntrack_us median [0-9.]+ p99 [0-9.]+\n$)");
    // In std::regex's default grammar, $ matches only at the end of the text. The match therefore
    // also proves that the report ends with a newline after the track line and that nothing
    // follows the script lines.
    EXPECT_TRUE(std::regex_search(text, script)) << text;
}

// Dropped adds the frames held at the gates (90 − 81 = 9) to the frames the sensor missed (10).
// The percentage divides by delivered + skipped (100). Default counts must give 0 rather than a
// division by zero.
TEST(RunReport, DroppedCountsGatedAndMissedFrames) {
    FrameCounts counts;
    counts.delivered = 90;
    counts.handled = 81;
    counts.skipped = 10;
    EXPECT_EQ(counts.Dropped(), 19U);  // 9 held at the gates + 10 the sensor missed
    EXPECT_DOUBLE_EQ(counts.DroppedPercent(), 19.0);  // of the 100 frames the period called for
    EXPECT_DOUBLE_EQ(FrameCounts{}.DroppedPercent(), 0.0);
}

TEST(RunReport, JsonCarriesTheNumbersAndTheVerdict) {
    // passed is false whenever the failure list is non-empty, even though GoodRun itself meets
    // everything. dropped is derived rather than stored.
    const nlohmann::json j = ReportJson(GoodRun(), {"x: failed"});
    EXPECT_EQ(j["alignment"]["grade"], 4);
    EXPECT_EQ(j["frames"]["dropped"], 20);
    EXPECT_DOUBLE_EQ(j["pointer"]["p95"].get<double>(), 3.5);
    EXPECT_EQ(j["passed"], false);
    EXPECT_EQ(j["failures"][0], "x: failed");
}

TEST(RunReport, ListsTheHotSpotsGainFindingKept) {
    RunResults r = GoodRun();
    // With no hot spots, the report line reads "none".
    EXPECT_NE(FormatReport(r, {}).find("Hot spots: none\n"), std::string::npos);
    // The fraction 0.0125 is printed as a percentage, "1.25 %". In the JSON the rect becomes the
    // array [x, y, width, height].
    r.hotSpots = {37, cv::Rect(200, 40, 9, 6), 0.0125};
    const std::string text = FormatReport(r, {});
    EXPECT_NE(text.find("Hot spots: 37 pixels in camera box (200, 40) 9 x 6, 1.25 % of the screen\n"),
              std::string::npos)
        << text;
    const nlohmann::json j = ReportJson(r, {});
    EXPECT_EQ(j["hot_spots"]["count"], 37);
    EXPECT_EQ(j["hot_spots"]["rect"], nlohmann::json({200, 40, 9, 6}));
    EXPECT_EQ(j["pointer"]["still_pen_moves"], 1);
}

// With n = 5, p = 5 gives ceil(0.25) = 1, the 1st value 15; p = 30 gives ceil(1.5) = 2, value 20;
// p = 40 gives exactly 2, still 20. An empty list yields 0.
TEST(Percentiles, NearestRank) {
    // Nearest rank: the ceil(p/100 * n)-th smallest value.
    const std::vector<double> values = {15, 20, 35, 40, 50};
    EXPECT_DOUBLE_EQ(NearestRankPercentile(values, 5), 15);
    EXPECT_DOUBLE_EQ(NearestRankPercentile(values, 30), 20);
    EXPECT_DOUBLE_EQ(NearestRankPercentile(values, 40), 20);
    EXPECT_DOUBLE_EQ(NearestRankPercentile(values, 50), 35);
    EXPECT_DOUBLE_EQ(NearestRankPercentile(values, 100), 50);
    EXPECT_DOUBLE_EQ(NearestRankPercentile({}, 50), 0);
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    // The input runs from 100 down to 1, so SummariseTrackTimes must not rely on sorted input. Its
    // median is the 50th smallest value (50) and its p99 the 99th (99).
    const TrackTiming t = SummariseTrackTimes(hundred);
    EXPECT_EQ(t.frames, 100U);
    EXPECT_DOUBLE_EQ(t.medianUs, 50);
    EXPECT_DOUBLE_EQ(t.p99Us, 99);
}

struct ExpectationCase {
    const char* name;
    Expectations expect;
    // Prefixes are listed in the order CheckExpectations must report the failures.
    std::vector<std::string> failurePrefixes;  // empty: all hold
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ExpectationCase& c, std::ostream* os) { *os << c.name; }

// Starts from default Expectations and applies one edit. The captureless lambdas in the table
// convert to this function pointer.
Expectations With(void (*edit)(Expectations&)) {
    Expectations e;
    edit(e);
    return e;
}

// Each limit is inclusive: mean 1.25 against 1.25 holds, while p95 3.5 against 3.49 fails.
// "two_fail" fixes the order as grade before max error.
std::vector<ExpectationCase> ExpectationCases() {
    return {
        {"nothing_expected", {}, {}},
        {"all_hold", With([](Expectations& e) {
             e.minGrade = 4; e.finalMode = 8; e.exitCode = 0; e.maxMeanError = 1.25;
             e.maxP95Error = 3.5; e.maxError = 7.0; e.maxDroppedPercent = 2.0;
             e.messagesShown = {10024}; e.messagesNotShown = {10012};
         }), {}},
        {"grade_below", With([](Expectations& e) { e.minGrade = 5; }), {"grade_min"}},
        {"wrong_mode", With([](Expectations& e) { e.finalMode = 4; }), {"final_mode"}},
        {"wrong_exit", With([](Expectations& e) { e.exitCode = 1; }), {"exit_code"}},
        {"mean_over", With([](Expectations& e) { e.maxMeanError = 1.0; }), {"mean_error_max"}},
        {"p95_over", With([](Expectations& e) { e.maxP95Error = 3.49; }), {"p95_error_max"}},
        {"max_over", With([](Expectations& e) { e.maxError = 6.0; }), {"max_error_max"}},
        {"dropped_over", With([](Expectations& e) { e.maxDroppedPercent = 1.9; }), {"dropped_percent_max"}},
        {"message_missing", With([](Expectations& e) { e.messagesShown = {10024, 10012}; }),
         {"messages_shown: message 10012"}},
        {"message_unwanted", With([](Expectations& e) { e.messagesNotShown = {10041}; }),
         {"messages_not_shown: message 10041"}},
        {"still_pen_held", With([](Expectations& e) { e.maxStillPenMoves = 1; }), {}},
        {"still_pen_moved", With([](Expectations& e) { e.maxStillPenMoves = 0; }), {"still_pen_moves_max"}},
        {"two_fail", With([](Expectations& e) { e.minGrade = 5; e.maxError = 1.0; }),
         {"grade_min", "max_error_max"}},
    };
}

class Expect : public ::testing::TestWithParam<ExpectationCase> {};

TEST_P(Expect, FailsExactlyTheBrokenOnes) {
    const ExpectationCase& c = GetParam();
    const std::vector<std::string> failures = CheckExpectations(c.expect, GoodRun());
    // Counts are compared first, so the loop below never indexes past either vector. The first
    // failure is printed to show what went wrong.
    ASSERT_EQ(failures.size(), c.failurePrefixes.size()) << (failures.empty() ? "" : failures[0]);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        // rfind(prefix, 0) == 0 means the failure starts with the expected prefix.
        EXPECT_EQ(failures[i].rfind(c.failurePrefixes[i], 0), 0U) << failures[i];
    }
}

// Each instantiated test takes the case's name, so a failure reads as
// Table/Expect.FailsExactlyTheBrokenOnes/<name>.
INSTANTIATE_TEST_SUITE_P(Table, Expect, ::testing::ValuesIn(ExpectationCases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With measured at 0, the mean of 0 must not pass a 3.0 limit. The limit fails instead, with a "no
// pointer move" message.
TEST(Expectations, ErrorLimitsFailWhenThePointerNeverMovedOnThePen) {
    RunResults r = GoodRun();
    r.pointer = {};
    Expectations e;
    e.maxMeanError = 3.0;
    const auto failures = CheckExpectations(e, r);
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_NE(failures[0].find("no pointer move"), std::string::npos);
}

// Problems with the data files fail the run even when nothing is expected. Each problem becomes
// one failure with the prefix "data_files: ", and the report's data-file line switches from "all
// read back whole" to "damaged".
TEST(Expectations, ADamagedDataFileFailsEveryScenario) {
    RunResults r = GoodRun();
    r.dataFileProblems = {"zorvane_refer.zvd: fewer bytes than the record size, or invalid content"};
    const auto failures = CheckExpectations(Expectations{}, r);
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0], "data_files: " + r.dataFileProblems[0]);
    EXPECT_NE(FormatReport(r, failures).find("Data files: damaged\n"), std::string::npos);
    EXPECT_NE(FormatReport(GoodRun(), {}).find("Data files: all read back whole\n"), std::string::npos);
}

struct AnswerCase {
    const char* answer;
    uint32_t style;
    int countdown;
    std::optional<int> button;
};

// An answer is mapped onto the buttons the style has. "ok" on a question box presses its default
// Yes. "no" on a close question presses Cancel, its negative button. A one-button warning takes OK
// for any answer. "wait" leaves the box alone only when it has a countdown; otherwise it presses
// the default.
TEST(MessageAnswersTable, AnswersPressTheBoxesOwnButtons) {
    const AnswerCase cases[] = {
        {"ok", box::kInformation, 0, box::kIdOk},
        {"yes", box::kQuestion, 0, box::kIdYes},
        {"no", box::kQuestion, 7, box::kIdNo},
        {"ok", box::kQuestion, 0, box::kIdYes},          // no OK: the default button
        {"cancel", box::kCloseQuestion, 0, box::kIdCancel},
        {"no", box::kCloseQuestion, 0, box::kIdCancel},  // no "No": the negative one
        {"cancel", box::kWarning, 7, box::kIdOk},        // a one-button box has only OK
        {"yes", box::kYesNoCancel, 0, box::kIdYes},
        {"cancel", box::kYesNoCancel, 0, box::kIdCancel},
        {"wait", box::kWarning, 7, std::nullopt},        // shown; it closes itself
        {"wait", box::kQuestion, 0, box::kIdYes},        // would never close: the default
    };
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(ButtonForAnswer(c.answer, c.style, c.countdown), c.button)
            << c.answer << " style " << c.style << " countdown " << c.countdown;
    }
}

TEST(MessageAnswersTable, ById_ThenDefault_AndRemembersNumberedBoxes) {
    // 10024 has its own list ("no"); every other box, numbered or not, falls back to the default
    // "ok".
    MessageAnswers answers({{10024, {MessageAnswer{"no", 0.0}}}}, {MessageAnswer{"ok", 0.0}});
    MessageBoxRequest coverage;
    coverage.messageId = 10024;
    coverage.style = box::kQuestion;
    MessageBoxRequest other;
    other.messageId = 10041;
    other.style = box::kQuestion;
    MessageBoxRequest unnumbered;
    // "no" on a question box gives No.
    EXPECT_EQ(answers.Answer(coverage).button, box::kIdNo);
    // The default "ok" on a question box gives Yes, as in the table above.
    EXPECT_EQ(answers.Answer(other).button, box::kIdYes);
    EXPECT_EQ(answers.Answer(unnumbered).button, box::kIdOk);
    EXPECT_EQ(answers.Answer(coverage).after, 0.0);
    // Shown records numbered boxes in the order they came, repeats included. The unnumbered
    // request is left out.
    EXPECT_EQ(answers.Shown(), (std::vector<int>{10024, 10041, 10024}));
}

// A list answers the boxes of one id in turn and its last answer every later box; "quit" leaves
// the box open and ends the run, "after" shows the box before pressing.
TEST(MessageAnswersTable, ListsAnswerInTurnThenRepeatTheirLast) {
    // After the first box of 10027 uses "ok" after 1.5 s, "quit" is the list's last answer and is
    // reused for every later 10027 box. Such a box gets no button press, quit set, and the 2.0 s
    // wait.
    MessageAnswers answers({{10027, {MessageAnswer{"ok", 1.5}, MessageAnswer{"quit", 2.0}}}},
                           {MessageAnswer{"ok", 0.0}});
    MessageBoxRequest hotSpot;
    hotSpot.messageId = 10027;
    hotSpot.style = box::kWarning;
    hotSpot.countdownSeconds = 7;
    const ScriptedPress first = answers.Answer(hotSpot);
    EXPECT_EQ(first.button, box::kIdOk);
    EXPECT_DOUBLE_EQ(first.after, 1.5);
    EXPECT_FALSE(first.quit);
    for (int i = 0; i < 2; ++i) {
        const ScriptedPress later = answers.Answer(hotSpot);
        EXPECT_FALSE(later.button.has_value()) << "box " << i + 2;
        EXPECT_TRUE(later.quit) << "box " << i + 2;
        EXPECT_DOUBLE_EQ(later.after, 2.0);
    }
    MessageBoxRequest other;
    other.messageId = 10030;
    // An id without a list falls back to the default, whatever the other list has used up.
    EXPECT_EQ(answers.Answer(other).button, box::kIdOk);
}

TEST(FrameMeterCounts, GatesMissedFramesAndTrackedTimes) {
    FrameMeter meter;
    bool open = false;
    bool tracking = false;
    // The probes capture open and tracking by reference, so setting them before each frame changes
    // what the meter reads for that frame.
    meter.SetProbes({[&] { return open; }, [&] { return tracking; }});
    int calls = 0;
    FrameCallback frame = meter.Wrap([&](uint8_t*, std::size_t) { ++calls; });
    // The gaps skip 3 and 4 (2 frames) and 7, 8 and 9 (3 frames), 5 in all.
    const uint64_t indices[] = {0, 1, 2, 5, 6, 10};  // 2 + 3 frames missed
    const bool gates[] = {false, true, true, true, false, true};
    const bool tracked[] = {false, false, true, true, true, true};
    for (int i = 0; i < 6; ++i) {
        meter.NoteFrameIndex(indices[i]);
        open = gates[i];
        tracking = tracked[i];
        frame(nullptr, 0);
    }
    EXPECT_EQ(calls, 6);  // every frame still reaches the program
    EXPECT_EQ(meter.Delivered(), 6U);
    // Handled counts frames with the gate open: indices 1, 2, 5 and 10, which is 4.
    EXPECT_EQ(meter.Handled(), 4U);
    EXPECT_EQ(meter.Skipped(), 5U);
    // Track times are kept only where the gate is open and tracking is on: the 3rd, 4th and 6th
    // frames.
    EXPECT_EQ(meter.TrackMicroseconds().size(), 3U);  // tracking with the gates open
}

// A device that reports its own removal, as a camera does.
class RemovableDevice final : public VideoDevice {
public:
    int32_t ListFormats(std::vector<FormatCapability>&) override { return 0; }
    int32_t SetFormat(const FormatCapability&, int32_t) override { return 0; }
    int32_t PrepareStreaming(DeliveredFormat&) override { return 0; }
    int32_t StartStreaming(FrameCallback) override { return 0; }
    int32_t StopStreaming() override { return 0; }
    void SetEventCallback(DeviceEventCallback onEvent) override { onEvent_ = std::move(onEvent); }
    bool QueryControl(ControlId, ControlRange&) override { return false; }
    bool GetControl(ControlId, int32_t&) override { return false; }
    bool SetControl(ControlId, int32_t) override { return false; }
    int32_t OpenControlChannel() override { return kControlChannelOk; }
    void CloseControlChannel() override {}
    bool GetExtensionControl(uint8_t, int32_t&, uint32_t&) override { return false; }
    bool SetExtensionControl(uint8_t, int32_t) override { return false; }
    // Raises a device-lost event with this device as its source. SetEventCallback must have run
    // first, since calling an empty std::function throws.
    void Remove() { onEvent_(DeviceEvent{kEventDeviceLost, this, 0}); }

private:
    DeviceEventCallback onEvent_;
};

class OneDeviceBackend final : public DeviceBackend {
public:
    // Keeps a raw pointer to the device it handed out, so the test can trigger a removal after
    // ownership has moved away.
    RemovableDevice* opened = nullptr;
    int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) override {
        out = {VideoDeviceInfo{"USB\\VID_05E1&PID_0500&MI_00\\X", "cam", "x"}};
        return 0;
    }
    std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo&, int32_t& result) override {
        auto device = std::make_unique<RemovableDevice>();
        opened = device.get();
        result = 0;
        return device;
    }
};

TEST(MeteredBackendEvents, ARemovalNamesTheDeviceTheCaptureLayerHolds) {
    // The capture layer recognises its sensor's removal by the event's source.
    auto inner = std::make_unique<OneDeviceBackend>();
    // Taken before the move, so the test can still reach the inner backend's opened device.
    OneDeviceBackend* raw = inner.get();
    MeteredBackend backend(std::move(inner), std::make_shared<FrameMeter>());
    int32_t result = -1;
    std::unique_ptr<VideoDevice> device = backend.OpenDevice({}, result);
    ASSERT_NE(device, nullptr);
    const void* source = nullptr;
    device->SetEventCallback([&](const DeviceEvent& e) { source = e.source; });
    raw->opened->Remove();
    // The source must be the pointer the caller received from MeteredBackend, the one the capture
    // layer holds, so its sensor's removal is recognised.
    EXPECT_EQ(source, device.get());
}

}  // namespace
}  // namespace zp::sim
