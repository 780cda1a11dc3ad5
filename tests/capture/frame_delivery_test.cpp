// Frames reach the sink one at a time and never after teardown; an unplugged camera is
// reported once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capture/scripted_backend.h"
#include "capture/sensor_capture.h"
#include "test_sinks.h"

namespace zp {
namespace {

using test::CountingTarget;
using test::RecordingSink;

// Polls the predicate every millisecond against a ten-second steady-clock deadline. It returns
// false instead of blocking forever, so callers wrap it in ASSERT_TRUE and a stalled stream fails
// the test rather than hanging it.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class DeliveryFixture : public ::testing::Test {
protected:
    // Fills each frame byte with i * 7 truncated to eight bits (byte 40 holds 280 - 256 = 24). A
    // frame that arrives torn or shifted then differs from expectedFrame somewhere. The 100 µs
    // interval keeps frames flowing fast enough to race with teardown.
    void SetUp() override {
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        script.frameInterval = std::chrono::microseconds(100);
        for (std::size_t i = 0; i < script.frame.size(); ++i) {
            script.frame[i] = static_cast<uint8_t>(i * 7);
        }
        expectedFrame = script.frame;
        sensor = backend.AddCamera(script);
        // A zero settle delay keeps every BuildGraph in these tests from pausing.
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        ASSERT_TRUE(capture.BuildGraph(&target, &sink, 320, 240));
    }

    // The sink and the target outlive the capture object, as in the program.
    RecordingSink sink;
    CountingTarget target;
    ScriptedBackend backend;
    std::shared_ptr<ScriptedCamera> sensor;
    // Declared last, so it is destroyed first, while the backend it was built on still exists.
    SensorCapture capture{backend};
    std::vector<uint8_t> expectedFrame;
};

// Teardown runs before the sink's lists are read, so no frame can be added while they are checked.
// One header means the media type was announced exactly once, before the frames.
TEST_F(DeliveryFixture, FramesArriveWholeAfterTheMediaType) {
    sink.KeepFrames(true);
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 3; }));
    capture.TeardownGraph();
    ASSERT_EQ(sink.Headers().size(), 1u);
    const auto frames = sink.Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), expectedFrame);
    EXPECT_EQ(sink.overlaps.load(), 0);
}

// afterTeardown is set only once TeardownGraph has returned. Any OnFrame the sink sees after that
// counts as late, and the frame count must also stay put for 20 ms.
TEST_F(DeliveryFixture, NoFrameAfterTeardownReturns) {
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 5; }));
    capture.TeardownGraph();
    sink.afterTeardown = true;
    const int seen = sink.frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink.frames.load(), seen);
    EXPECT_EQ(sink.lateFrames.load(), 0);
    EXPECT_EQ(sensor->StreamingCount(), 0);
}

// Twenty rounds of teardown, reopen and rebuild while frames flow. Resetting sink.frames to zero
// before each build makes the next WaitFor see only frames from the new graph.
TEST_F(DeliveryFixture, RepeatedTeardownWhileFramesFlow) {
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(WaitFor([&] { return sink.frames.load() > 0; }));
        capture.TeardownGraph();
        const int seen = sink.frames.load();
        EXPECT_EQ(sensor->StreamingCount(), 0);
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        EXPECT_EQ(sink.frames.load(), seen);  // nothing in between builds
        sink.frames = 0;
        ASSERT_TRUE(capture.BuildGraph(&target, &sink, 320, 240));
    }
    EXPECT_EQ(sink.overlaps.load(), 0);
}

// A stopped graph delivers nothing for 10 ms, and RunGraph on the same graph makes frames arrive
// again without a rebuild.
TEST_F(DeliveryFixture, StopHaltsFramesAndRunResumesThem) {
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() > 0; }));
    ASSERT_TRUE(capture.StopGraph());
    const int seen = sink.frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sink.frames.load(), seen);
    ASSERT_TRUE(capture.RunGraph());
    EXPECT_TRUE(WaitFor([&] { return sink.frames.load() > seen; }));
}

// The 10 ms pause gives a second, unwanted post time to show up. The two IsSensorLost calls check
// that the loss is handed out once and then consumed.
TEST_F(DeliveryFixture, UnplugWhileStreamingIsReportedExactlyOnce) {
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 3; }));
    sensor->Unplug();
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(target.posts.load(), 1);
    EXPECT_TRUE(capture.IsSensorLost());
    EXPECT_FALSE(capture.IsSensorLost());
    // Shutting down after the loss works and is quiet.
    capture.ResetControls(false);
    capture.TeardownGraph();
    EXPECT_EQ(target.posts.load(), 1);
    EXPECT_EQ(sensor->OpenCount(), 0);
}

// The sink may change the sensor's controls from inside OnFrame (the first frame applies the
// sensor's initial settings there) while the main thread tears the graph down.
TEST_F(DeliveryFixture, ControlWritesFromTheStreamingThreadDuringTeardown) {
    // On its first frame this sink writes the sensor's initial settings from the streaming thread.
    // applied_.exchange(true) returns false only on the first call, so at most one frame ever
    // writes.
    class WritingSink : public RecordingSink {
    public:
        explicit WritingSink(SensorCapture& c) : capture_(c) {}
        void OnFrame(uint8_t* bytes, std::size_t length) override {
            RecordingSink::OnFrame(bytes, length);
            if (!applied_.exchange(true)) {
                capture_.ApplySensorInit(ParamRecord{});
            }
        }

    private:
        SensorCapture& capture_;
        std::atomic<bool> applied_{false};
    };
    // The fixture's graph is torn down so the new graph can deliver to the writer sink instead.
    capture.TeardownGraph();
    WritingSink writer(capture);
    // Declared after writer, so its destructor runs before writer is destroyed. It also runs when
    // a failed ASSERT returns early, so no frame can reach a destroyed sink.
    struct StopFirst {
        SensorCapture& c;
        ~StopFirst() { c.TeardownGraph(); }
    } stopFirst{capture};  // the graph stops before the writer goes, whatever happens
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(&target, &writer, 320, 240));
    ASSERT_TRUE(WaitFor([&] { return writer.frames.load() >= 2; }));
    capture.TeardownGraph();
    EXPECT_EQ(sensor->ExtensionValue(2), 2);  // 60 Hz written as code 2
}

}  // namespace
}  // namespace zp
