// The simulated sensor seen through the capture layer's backend interface.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "sim/sim_backend.h"
#include "tests/sim/sim_test_support.h"

namespace zp::sim {
namespace {

// Loads the shipped default scenario and switches off realTime, so these tests can count frames
// without the scenario's wall-clock pacing that SimPacing measures.
Scenario FastDefault() {
    Scenario s = test::LoadShipped("default");
    s.timing.realTime = false;
    return s;
}

// Returns nullptr unless exactly one device is listed, so every caller must ASSERT_NE on the
// result. It uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
// functions that return void.
std::unique_ptr<VideoDevice> OpenOnly(SimBackend& backend) {
    std::vector<VideoDeviceInfo> list;
    EXPECT_EQ(backend.EnumerateDevices(list), kBackendOk);
    if (list.size() != 1u) return nullptr;
    int32_t result = -1;
    auto device = backend.OpenDevice(list[0], result);
    EXPECT_EQ(result, kBackendOk);
    return device;
}

// Collects delivered frames on the streaming thread.
struct Collector {
    std::mutex mutex;
    // Holds copies of the first `keep` frames, taken inside the callback, so no test keeps the
    // pointer the backend passed in.
    std::vector<std::vector<uint8_t>> frames;
    // Counts every delivered frame, including those past `keep`; WaitFor and the tests read it
    // without taking the mutex.
    std::atomic<int> count{0};
    // Three frames by default, which is enough for the tests that look at frames[1];
    // SameScenarioGivesTheSameBytes raises it to 5.
    std::size_t keep = 3;
    FrameCallback Callback() {
        return [this](uint8_t* bytes, std::size_t length) {
            {
                // The callback runs on the streaming thread, so appends to `frames` are guarded by
                // the mutex.
                std::lock_guard<std::mutex> lock(mutex);
                if (frames.size() < keep) frames.emplace_back(bytes, bytes + length);
            }
            // Incremented after the copy, so a waiter that sees count reach n finds min(n, keep)
            // frames already stored.
            ++count;
        };
    }
    void WaitFor(int n) {
        // On a timeout WaitFor returns silently, and the caller's later checks on size or count
        // report the failure.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (count < n && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST(SimBackend, ListsTheScenariosDeviceOnlyWhenPresent) {
    Scenario s = FastDefault();
    SimBackend backend(s, nullptr);
    std::vector<VideoDeviceInfo> list;
    ASSERT_EQ(backend.EnumerateDevices(list), kBackendOk);
    ASSERT_EQ(list.size(), 1u);
    // The listing must carry the scenario's device identity in both the display name and the
    // friendly name.
    EXPECT_NE(list[0].displayName.find("VID_05E1&PID_0500"), std::string::npos);
    EXPECT_EQ(list[0].friendlyName, "USB2.0 VGA WebCam");

    s.device.present = false;
    SimBackend absent(s, nullptr);
    ASSERT_EQ(absent.EnumerateDevices(list), kBackendOk);
    EXPECT_TRUE(list.empty());
    int32_t result = 0;
    // The absent backend lists nothing, so the present backend's DeviceInfo is passed instead;
    // opening must still fail, with ENODEV.
    EXPECT_EQ(absent.OpenDevice(backend.DeviceInfo(), result), nullptr);
    EXPECT_EQ(result, ENODEV);
}

TEST(SimBackend, OffersItsFormatsAndRefusesOthers) {
    SimBackend backend(FastDefault(), nullptr);
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    std::vector<FormatCapability> formats;
    ASSERT_EQ(device->ListFormats(formats), kBackendOk);
    EXPECT_EQ(formats.size(), DefaultFormats().size());
    // RGB24 at 320 x 240 is not among the offered formats, so it is refused with EINVAL, while
    // YUY2 at the same size is accepted.
    EXPECT_EQ(device->SetFormat({PixelFormat::RGB24, 320, 240}, 30), EINVAL);
    EXPECT_EQ(device->SetFormat({PixelFormat::YUY2, 320, 240}, 30), kBackendOk);
    DeliveredFormat delivered;
    ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
    // PrepareStreaming reports the size that SetFormat chose.
    EXPECT_EQ(delivered.width, 320);
    EXPECT_EQ(delivered.height, 240);
}

TEST(SimBackend, ControlsHaveRangesAndClamp) {
    SimBackend backend(FastDefault(), nullptr);
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    ControlRange range;
    ASSERT_TRUE(device->QueryControl(ControlId::Brightness, range));
    EXPECT_EQ(range.minimum, 0);
    EXPECT_EQ(range.maximum, 255);
    ASSERT_TRUE(device->QueryControl(ControlId::Exposure, range));
    EXPECT_EQ(range.minimum, -13);  // log2 seconds
    EXPECT_EQ(range.maximum, -1);
    EXPECT_FALSE(device->QueryControl(ControlId::Zoom, range));
    EXPECT_FALSE(device->SetControl(ControlId::Zoom, 1));

    int32_t value = 0;
    EXPECT_TRUE(device->SetControl(ControlId::Exposure, -5));
    ASSERT_TRUE(device->GetControl(ControlId::Exposure, value));
    EXPECT_EQ(value, -5);
    // 400 is above the queried maximum, so the stored value is clamped to 255 rather than refused.
    EXPECT_TRUE(device->SetControl(ControlId::Brightness, 400));
    ASSERT_TRUE(device->GetControl(ControlId::Brightness, value));
    EXPECT_EQ(value, 255);
    // The renderer sees what was written.
    EXPECT_EQ(backend.State()->Settings().at(ControlId::Exposure).value, -5);
}

TEST(SimBackend, ExtensionUnitAnswersOnceTheChannelIsOpen) {
    SimBackend backend(FastDefault(), nullptr);
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    int32_t value = 0;
    uint32_t caps = 0;
    // Before OpenControlChannel the extension unit answers nothing.
    EXPECT_FALSE(device->GetExtensionControl(1, value, caps));
    ASSERT_EQ(device->OpenControlChannel(), kControlChannelOk);
    EXPECT_TRUE(device->SetExtensionControl(2, 1));
    ASSERT_TRUE(device->GetExtensionControl(2, value, caps));
    EXPECT_EQ(value, 1);
    // Selector 2 reads back the written value 1 together with capability bits 0x03; selector 3 is
    // not answered at all.
    EXPECT_EQ(caps, 0x03u);
    EXPECT_FALSE(device->GetExtensionControl(3, value, caps));
    device->CloseControlChannel();
    // After CloseControlChannel, writes fail again.
    EXPECT_FALSE(device->SetExtensionControl(1, 1));

    Scenario s = FastDefault();
    // With the scenario's controlChannel set to kControlChannelNoHandle, OpenControlChannel
    // returns that code and the unit stays unreachable.
    s.device.controlChannel = kControlChannelNoHandle;
    SimBackend broken(s, nullptr);
    auto other = OpenOnly(broken);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->OpenControlChannel(), kControlChannelNoHandle);
    EXPECT_FALSE(other->GetExtensionControl(1, value, caps));
}

TEST(SimBackend, DeliversBottomUpFramesOfTheRenderedPicture) {
    Scenario s = FastDefault();
    auto screen = std::make_shared<StillScreen>(cv::Mat(768, 1024, CV_8UC3, cv::Scalar(255, 255, 255)));
    SimBackend backend(s, screen);
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    DeliveredFormat delivered;
    ASSERT_EQ(device->SetFormat({PixelFormat::YUY2, 320, 240}, 30), kBackendOk);
    ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
    Collector frames;
    ASSERT_EQ(device->StartStreaming(frames.Callback()), kBackendOk);
    frames.WaitFor(3);
    ASSERT_EQ(device->StopStreaming(), kBackendOk);
    // WaitFor can time out, so at least two frames are required before frames[1] is read.
    ASSERT_GE(frames.frames.size(), 2u);
    // Three bytes per pixel are delivered even though YUY2 was requested: 320 * 240 * 3 = 230400.
    ASSERT_EQ(frames.frames[0].size(), 320u * 240u * 3u);

    SceneRenderer renderer(s);
    renderer.SetScreen(cv::Mat(768, 1024, CV_8UC3, cv::Scalar(255, 255, 255)));
    // Renders frame index 1 at 1/30 s with the scenario's controls, which is the picture the
    // second delivered frame should hold.
    cv::Mat upright = renderer.Render(1, 1.0 / 30.0, s.device.controls);
    cv::Mat delivered1(240, 320, CV_8UC3, frames.frames[1].data());
    // Every 17th row is sampled (0, 17, ..., 238). Delivered row r must equal upright row 239 - r,
    // and 960 = 320 * 3 bytes is one full row.
    for (int row = 0; row < 240; row += 17) {
        EXPECT_EQ(std::memcmp(delivered1.ptr(row), upright.ptr(239 - row), 960), 0) << "row " << row;
    }
}

TEST(SimBackend, SameScenarioGivesTheSameBytes) {
    // Two independent backends with the same scenario and screen must produce byte-identical
    // frames, which includes the noise that the noisy scenario adds.
    std::vector<std::vector<uint8_t>> runs[2];
    for (auto& run : runs) {
        Scenario s = test::LoadShipped("noisy");
        s.timing.realTime = false;
        SimBackend backend(s, std::make_shared<StillScreen>(cv::Mat(768, 1024, CV_8UC3, cv::Scalar(90, 160, 230))));
        auto device = OpenOnly(backend);
        ASSERT_NE(device, nullptr);
        DeliveredFormat delivered;
        ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
        Collector frames;
        // Keeps five frames instead of three, so that five can be compared.
        frames.keep = 5;
        ASSERT_EQ(device->StartStreaming(frames.Callback()), kBackendOk);
        frames.WaitFor(5);
        device->StopStreaming();
        run = frames.frames;
    }
    ASSERT_EQ(runs[0].size(), 5u);
    // Vector equality compares each frame's size and every byte.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(SimBackend, ScriptedUnplugStopsFramesAndIsReportedOnce) {
    Scenario s = FastDefault();
    // 0.5 s * 30 frames a second = frame 15, so frames 0 to 14 (15 frames) are delivered before
    // the unplug.
    s.timing.unplugAt = 0.5;  // frame 15 at 30 frames a second
    SimBackend backend(s, nullptr);
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    std::atomic<int> lost{0};
    std::atomic<const void*> source{nullptr};
    device->SetEventCallback([&](const DeviceEvent& e) {
        // Only device-lost events with param2 == 0 are counted; the source of the last event is
        // kept so it can be matched against the device.
        if (e.code == kEventDeviceLost && e.param2 == 0) ++lost;
        source = e.source;
    });
    DeliveredFormat delivered;
    ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
    Collector frames;
    ASSERT_EQ(device->StartStreaming(frames.Callback()), kBackendOk);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    // Polls until the lost event arrives; the frame count is checked only after StopStreaming, so
    // no late frame can slip in afterwards.
    while (lost == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(device->StopStreaming(), kBackendOk);
    EXPECT_EQ(frames.count, 15);
    EXPECT_EQ(lost, 1);
    // The event must name the device object that was unplugged.
    EXPECT_EQ(source.load(), device.get());
    std::vector<VideoDeviceInfo> list;
    EXPECT_EQ(backend.EnumerateDevices(list), kBackendOk);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(device->SetControl(ControlId::Brightness, 10));
    // Once the device has been unplugged, it drops off the list, refuses controls and refuses
    // streaming with ENODEV.
    EXPECT_EQ(device->StartStreaming(frames.Callback()), ENODEV);
    // Unplugging again must not fire a second lost event.
    backend.Unplug();  // a second pull reports nothing more
    EXPECT_EQ(lost, 1);
}

// Unplugged at 0.5 s and plugged in again at 1 s (frames 15 and 30 at 30 a second): the scene's
// clock runs on through the gap, the sensor is listed again with its power-up controls, and a
// stream on the new device goes on from frame 31 without being pulled out a second time.
TEST(SimBackend, ScriptedReplugListsTheSensorAgainAndTheSceneGoesOn) {
    Scenario s = FastDefault();
    s.timing.unplugAt = 0.5;
    s.timing.replugAt = 1.0;
    SimBackend backend(s, nullptr);
    std::mutex indexLock;
    std::vector<uint64_t> indices;
    // The observer is called from the streaming thread, so `indices` is guarded by its own mutex.
    backend.SetFrameObserver([&](uint64_t index, const FrameTruth&) {
        std::lock_guard<std::mutex> lock(indexLock);
        indices.push_back(index);
    });
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    int32_t powerUp = 0;
    ASSERT_TRUE(device->GetControl(ControlId::Brightness, powerUp));
    // Raising brightness by 7 makes it possible to check later that replugging restores the
    // power-up value.
    ASSERT_TRUE(device->SetControl(ControlId::Brightness, powerUp + 7));
    std::atomic<int> lost{0};
    device->SetEventCallback([&](const DeviceEvent& e) {
        if (e.code == kEventDeviceLost && e.param2 == 0) ++lost;
    });
    DeliveredFormat delivered;
    ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
    Collector frames;
    ASSERT_EQ(device->StartStreaming(frames.Callback()), kBackendOk);
    std::vector<VideoDeviceInfo> list;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until both the lost event has arrived and the sensor is listed again after the replug
    // at 1 s.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(backend.EnumerateDevices(list), kBackendOk);
    } while ((lost == 0 || list.empty()) && std::chrono::steady_clock::now() < until);
    ASSERT_EQ(lost, 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(frames.count, 15);
    // Drops the unplugged device before opening the replugged one.
    device.reset();

    auto again = OpenOnly(backend);
    ASSERT_NE(again, nullptr);
    int32_t brightness = 0;
    ASSERT_TRUE(again->GetControl(ControlId::Brightness, brightness));
    EXPECT_EQ(brightness, powerUp);
    ASSERT_EQ(again->PrepareStreaming(delivered), kBackendOk);
    Collector more;
    ASSERT_EQ(again->StartStreaming(more.Callback()), kBackendOk);
    // Frames 31 to 70 are 40 frames, so index 70 is reached. The new stream also passes its own
    // 15th frame, where a second unplug would show up in `lost`.
    more.WaitFor(40);  // past the unplug time once more
    EXPECT_EQ(again->StopStreaming(), kBackendOk);
    EXPECT_EQ(lost, 1);
    std::lock_guard<std::mutex> lock(indexLock);
    // 31 + 40 = 71, and every index from 0 to 70 must be observed in order with no gap, including
    // those across the unplugged stretch.
    ASSERT_GE(indices.size(), 71u);
    for (std::size_t i = 0; i < 71; ++i) ASSERT_EQ(indices[i], i) << "frame numbers jump at " << i;
}

TEST(SimBackend, StopEndsDeliveryAtOnce) {
    // Runs in real time, so StopStreaming must interrupt a paced wait between frames.
    Scenario s = test::LoadShipped("default");  // real time
    SimBackend backend(s, nullptr);
    auto device = OpenOnly(backend);
    ASSERT_NE(device, nullptr);
    DeliveredFormat delivered;
    ASSERT_EQ(device->PrepareStreaming(delivered), kBackendOk);
    Collector frames;
    ASSERT_EQ(device->StartStreaming(frames.Callback()), kBackendOk);
    // A second start while streaming is refused with EBUSY, and the first stream continues.
    EXPECT_EQ(device->StartStreaming(frames.Callback()), EBUSY);
    frames.WaitFor(2);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(device->StopStreaming(), kBackendOk);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << "stop hangs";
    const int stopped = frames.count;
    // If no frame arrives in the 100 ms after StopStreaming returns, then no callback runs after
    // stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames.count, stopped);
    // A second stop with nothing streaming still returns kBackendOk.
    EXPECT_EQ(device->StopStreaming(), kBackendOk);  // again: nothing to stop
}

}  // namespace
}  // namespace zp::sim
