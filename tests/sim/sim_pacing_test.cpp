// Real-time delivery keeps the scenario's frame rate (takes ten seconds).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "sim/sim_backend.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// The rate is the number of intervals between the first and last callbacks divided by the time
// between them. At 30 frames a second, about 300 intervals in 10 s gives 30, and 2% allows 29.4 to
// 30.6.
TEST(SimPacing, RealTimeRateStaysWithinTwoPercentOverTenSeconds) {
    Scenario s = test::LoadShipped("default");
    ASSERT_TRUE(s.timing.realTime);
    SimBackend backend(s, nullptr);
    std::vector<VideoDeviceInfo> list;
    ASSERT_EQ(backend.EnumerateDevices(list), kBackendOk);
    ASSERT_EQ(list.size(), 1u);
    int32_t result = 0;
    auto device = backend.OpenDevice(list[0], result);
    ASSERT_NE(device, nullptr);
    // The program streams 320 x 240; pick it as the program does.
    std::vector<FormatCapability> formats;
    ASSERT_EQ(device->ListFormats(formats), kBackendOk);
    const auto format = std::find_if(formats.begin(), formats.end(), [](const FormatCapability& f) {
        return f.width == 320 && f.height == 240;
    });
    ASSERT_NE(format, formats.end());
    // The format is requested at the scenario's own frame rate, truncated to a whole number.
    ASSERT_EQ(device->SetFormat(*format, static_cast<int32_t>(s.timing.framesPerSecond)), kBackendOk);
    DeliveredFormat delivered;
    ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
    using Clock = std::chrono::steady_clock;
    std::atomic<int> frames{0};
    std::atomic<int64_t> firstNs{0}, lastNs{0};
    ASSERT_EQ(device->StartStreaming([&](uint8_t*, std::size_t) {
                  // The raw tick count of the steady clock is stored in an atomic, because a
                  // time_point cannot be stored in one.
                  const int64_t now = Clock::now().time_since_epoch().count();
                  if (frames == 0) firstNs = now;
                  lastNs = now;
                  ++frames;
              }),
              kBackendOk);
    // Ten seconds from the first frame (the camera's maps are built before it).
    const auto giveUp = Clock::now() + std::chrono::seconds(120);
    while (frames == 0 && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Sleeps slightly longer than ten seconds, so the span from the first frame to the last frame
    // reaches about ten seconds.
    std::this_thread::sleep_for(std::chrono::seconds(10) + std::chrono::milliseconds(20));
    device->StopStreaming();
    ASSERT_GT(frames, 2);
    // The tick difference is converted back through Clock::duration, so the seconds come out right
    // whatever the clock's tick period is.
    const double seconds = std::chrono::duration<double>(Clock::duration(lastNs - firstNs)).count();
    const double rate = (frames - 1) / seconds;
    EXPECT_NEAR(rate, s.timing.framesPerSecond, 0.02 * s.timing.framesPerSecond)
        << frames << " frames in " << seconds << " s";
    // Makes sure the stream actually ran for nearly the whole window, so a short burst at the
    // right rate cannot pass.
    EXPECT_GT(seconds, 9.5);
}

}  // namespace
}  // namespace zp::sim
