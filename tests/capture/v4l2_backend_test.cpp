// The V4L2 backend over a played UVC camera.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "capture/sensor_capture.h"
#include "capture/v4l2/exposure_units.h"
#include "capture/v4l2/uvc_descriptors.h"
#include "capture/v4l2/v4l2_backend.h"
#include "fake_uvc_camera.h"
#include "test_sinks.h"

#if defined(__SANITIZE_THREAD__)
// OpenCV's JPEG path goes through GDAL's lazily made mutexes, which take two of GDAL's own
// locks in both orders on one thread; that library is not ours and not instrumented.
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif

namespace zp {
namespace {

using test::FakeUvcCamera;

// Polls once a millisecond for at most ten seconds; returning false on timeout lets callers ASSERT
// instead of hanging.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Flat 16 x 16 blocks of varied colours: no edge inside a JPEG block or a YUYV pixel pair, so
// every format reproduces the picture up to its rounding. The top rows differ from the bottom
// ones so that the row order shows.
cv::Mat TestPicture() {
    // 240 rows of 320 pixels at three bytes each, which is where the 230400-byte frame size
    // checked later comes from.
    cv::Mat picture(240, 320, CV_8UC3);
    for (int by = 0; by < 15; ++by) {
        for (int bx = 0; bx < 20; ++bx) {
            // Each channel is some value mod 200 plus 30, so it stays within 30 to 229 and keeps
            // away from both ends of the byte range.
            const cv::Scalar colour((bx * 37 + by * 11) % 200 + 30, (bx * 13 + by * 53) % 200 + 30, (by * 15) % 200 + 30);
            cv::rectangle(picture, cv::Rect(bx * 16, by * 16, 16, 16), colour, cv::FILLED);
        }
    }
    return picture;
}

// Only the capture node is listed: the card name becomes friendlyName, the sysfs product string
// productName, and the display name carries the USB ids with the interface number.
TEST(V4l2Enumeration, CaptureNodesWithUsbIdsAndCardName) {
    FakeUvcCamera camera;
    V4l2Backend backend(camera);
    std::vector<VideoDeviceInfo> devices;
    ASSERT_EQ(backend.EnumerateDevices(devices), kBackendOk);
    ASSERT_EQ(devices.size(), 1u);  // the metadata node is not a camera
    EXPECT_EQ(devices[0].friendlyName, "USB2.0 VGA WebCam: USB2.0 VGA W");
    EXPECT_EQ(devices[0].productName, "USB2.0 VGA WebCam");
    EXPECT_EQ(devices[0].path, "/dev/video0");
    EXPECT_NE(devices[0].displayName.find("USB\\VID_05E1&PID_0500&MI_00\\"), std::string::npos) << devices[0].displayName;
    // Enumeration leaves no node open behind it.
    EXPECT_EQ(camera.OpenFds(), 0);
}

// Two cameras of one model are told apart by the serial number the USB device reports, or,
// without one, by the USB port the driver's bus info names.
TEST(V4l2Enumeration, EachCameraIsKnownBySerialNumberElseByItsPort) {
    // serial is what the sysfs serial attribute holds, and unitId is the identity the backend must
    // derive from it.
    struct Case {
        const char* name;
        std::optional<std::string> serial;  // the sysfs attribute; none: the device has no serial
        std::string unitId;
    };
    const Case cases[] = {
        {"serial", "SN0042\n", "serial:SN0042"},
        {"no serial", std::nullopt, "port:usb-0000:00:14.0-2"},
        {"empty serial", "\n", "port:usb-0000:00:14.0-2"},
    };
    for (const Case& c : cases) {
        FakeUvcCamera camera;
        // The value keeps the newline a sysfs file ends with; a file holding only a newline counts
        // as having no serial, so the port from the bus info is used as for a missing one.
        if (c.serial) camera.sysfs["/class/video4linux/video0/device/../serial"] = *c.serial;
        V4l2Backend backend(camera);
        std::vector<VideoDeviceInfo> devices;
        ASSERT_EQ(backend.EnumerateDevices(devices), kBackendOk);
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].unitId, c.unitId) << c.name;
    }
}

// The BGR24 entry carries the flag for a converted format and is left out; the rest keep the
// driver's order with each size as its own entry: MJPEG's two sizes at 0 and 1, then YUYV, then
// NV12, which maps to Other.
TEST(V4l2Enumeration, NativeFormatsOnlyInDeviceOrder) {
    FakeUvcCamera camera;
    camera.formats = {{V4L2_PIX_FMT_MJPEG, {{1280, 720}, {320, 240}}, false},
                      {V4L2_PIX_FMT_BGR24, {{320, 240}}, true},  // what libv4l2 would add
                      {V4L2_PIX_FMT_YUYV, {{320, 240}}, false},
                      {V4L2_PIX_FMT_NV12, {{320, 240}}, false}};
    V4l2Backend backend(camera);
    std::vector<VideoDeviceInfo> devices;
    backend.EnumerateDevices(devices);
    int32_t result = -1;
    auto device = backend.OpenDevice(devices.at(0), result);
    ASSERT_TRUE(device);
    std::vector<FormatCapability> formats;
    ASSERT_EQ(device->ListFormats(formats), kBackendOk);
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats[0].format, PixelFormat::MJPG);
    EXPECT_EQ(formats[0].width, 1280);
    EXPECT_EQ(formats[1].format, PixelFormat::MJPG);
    EXPECT_EQ(formats[2].format, PixelFormat::YUY2);
    EXPECT_EQ(formats[3].format, PixelFormat::Other);
    // Destroying the device closes its node, which OpenFds then confirms.
    device.reset();
    EXPECT_EQ(camera.OpenFds(), 0);
}

// The frame intervals the driver lists give each capability its fastest rate; a camera with
// 60 frames a second at 320 x 240 is asked for 60.
TEST(V4l2Rates, FastestListedIntervalIsTheCapabilitysRate) {
    FakeUvcCamera camera;
    // The fourth field lists each format's frame rates in no particular order.
    camera.formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}, {320, 240}}, false, {30, 15}},
                      {V4L2_PIX_FMT_MJPEG, {{320, 240}}, false, {30, 60, 15}}};
    V4l2Backend backend(camera);
    std::vector<VideoDeviceInfo> devices;
    ASSERT_EQ(backend.EnumerateDevices(devices), kBackendOk);
    ASSERT_FALSE(devices.empty());
    int32_t result = 0;
    auto device = backend.OpenDevice(devices[0], result);
    ASSERT_NE(device, nullptr);
    std::vector<FormatCapability> caps;
    ASSERT_EQ(device->ListFormats(caps), kBackendOk);
    ASSERT_EQ(caps.size(), 3u);
    // Each capability takes the highest rate its format lists: YUYV lists 30 and 15, giving 30 for
    // both its sizes; MJPEG lists 30, 60 and 15, giving 60.
    EXPECT_EQ(caps[0].maxFramesPerSecond, 30);
    EXPECT_EQ(caps[1].maxFramesPerSecond, 30);
    EXPECT_EQ(caps[2].format, PixelFormat::MJPG);
    EXPECT_EQ(caps[2].maxFramesPerSecond, 60);
    device.reset();

    test::RecordingSink sink;
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240)) << capture.ErrorText();
    // Both YUYV and MJPEG offer 320 × 240 here; MJPEG, with the higher rate, is the one asked for,
    // at an interval of 1/60.
    EXPECT_EQ(camera.chosenFourcc(), static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG));
    EXPECT_EQ(camera.chosenRateDenominator(), 60u);
    capture.TeardownGraph();
}

// The rate frames are judged by is the one the camera grants, read back after asking: a camera
// that gives 30 when asked for its listed 60 must not look slow.
TEST(V4l2Rates, TheGrantedRateIsTheOneTheCaptureRunsAt) {
    struct Case {
        const char* name;
        // granted is the rate the fake camera reads back after a request; 0 makes it grant
        // whatever was asked.
        uint32_t granted;  // 0: grants what it is asked
        int32_t expected;
    };
    const Case cases[] = {{"grants the asked 60", 0, 60}, {"grants only 30", 30, 30}, {"grants 25", 25, 25}};
    for (const Case& c : cases) {
        FakeUvcCamera camera;
        camera.formats = {{V4L2_PIX_FMT_MJPEG, {{320, 240}}, false, {30, 60}}};
        camera.grantedRate = c.granted;
        V4l2Backend backend(camera);
        test::RecordingSink sink;
        SensorCapture capture(backend);
        capture.SetSettleDelay(std::chrono::milliseconds(0));
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady) << c.name;
        ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240)) << capture.ErrorText();
        EXPECT_EQ(camera.chosenRateDenominator(), 60u) << c.name;  // asked for the fastest listed
        // FrameRate follows the granted rate, not the listed one: asked for 60, a camera granting
        // 30 yields 30.
        EXPECT_EQ(capture.FrameRate(), c.expected) << c.name;
        capture.TeardownGraph();
    }
}

// Formats the camera lists, the fourcc it must be asked for, the subtype index SensorCapture must
// report, and the largest per-channel difference allowed inside the block interiors.
struct PictureCase {
    const char* name;
    std::vector<test::FakeFormat> formats;
    uint32_t fourcc;
    int32_t subtype;
    double maxError;
};

class PictureThroughFormat : public ::testing::TestWithParam<PictureCase> {};

// Whatever the camera sends, the sink receives packed 320 × 240 BGR with rows bottom-up, so the
// frame's first row is the picture's last.
TEST_P(PictureThroughFormat, ArrivesAsBottomUpBgr) {
    const PictureCase& c = GetParam();
    FakeUvcCamera camera;
    camera.formats = c.formats;
    camera.picture = TestPicture();
    V4l2Backend backend(camera);
    test::RecordingSink sink;  // outlives the capture object
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    sink.KeepFrames(true);
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240)) << capture.ErrorText();
    EXPECT_EQ(capture.SubtypeIndex(), c.subtype);
    EXPECT_EQ(camera.chosenFourcc(), c.fourcc);
    EXPECT_EQ(camera.chosenRateDenominator(), 30u);
    // Two frames are awaited, but only the first is compared.
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 2; }));
    capture.TeardownGraph();
    EXPECT_EQ(camera.OpenFds(), 0);

    const auto frames = sink.Frames();
    ASSERT_FALSE(frames.empty());
    // 320 × 240 × 3 = 230400 bytes, so the rows carry no padding.
    ASSERT_EQ(frames[0].size(), 230400u);
    // The expected frame: the picture with its rows in reverse order.
    cv::Mat expected;
    cv::flip(TestPicture(), expected, 0);
    const cv::Mat got(240, 320, CV_8UC3, const_cast<uint8_t*>(frames[0].data()));
    cv::Mat difference;
    cv::absdiff(got, expected, difference);
    // Block interiors within the format's rounding; JPEG's smoothed chroma may blur the block
    // edges a little, which only the mean sees.
    cv::Mat interiors = cv::Mat::zeros(240, 320, CV_8UC1);
    for (int by = 0; by < 15; ++by) {
        for (int bx = 0; bx < 20; ++bx) interiors(cv::Rect(bx * 16 + 4, by * 16 + 4, 8, 8)).setTo(255);
    }
    double maxDifference = 0.0;
    for (int channel = 0; channel < 3; ++channel) {
        cv::Mat plane;
        cv::extractChannel(difference, plane, channel);
        double channelMax = 0.0;
        cv::minMaxLoc(plane, nullptr, &channelMax, nullptr, nullptr, interiors);
        maxDifference = std::max(maxDifference, channelMax);
    }
    EXPECT_LE(maxDifference, c.maxError);
    // The mean over every byte, edges included, must stay at 4 or less.
    EXPECT_LE(cv::mean(difference.reshape(1))[0], 4.0);
    // Upside down would be far off.
    cv::Mat upright;
    cv::absdiff(got, TestPicture(), upright);
    // The top and bottom rows differ, so a frame left upright would be off by more than 10 on
    // average.
    EXPECT_GT(cv::mean(upright.reshape(1))[0], 10.0);
}

// With YUYV and MJPEG both at 320 × 240, YUYV is asked for; MJPEG wins only where YUYV lacks that
// size; a camera listing JPEG is asked for JPEG yet reported with the MJPG subtype. The allowed
// error is 0 for BGR24, 3 for YUYV and 6 for the compressed formats.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureThroughFormat,
    ::testing::Values(PictureCase{"BGR24", {{V4L2_PIX_FMT_BGR24, {{320, 240}}, false}}, V4L2_PIX_FMT_BGR24, kSubtypeRGB24, 0.0},
                      PictureCase{"YUYV", {{V4L2_PIX_FMT_MJPEG, {{320, 240}}, false}, {V4L2_PIX_FMT_YUYV, {{320, 240}}, false}},
                                  V4L2_PIX_FMT_YUYV, kSubtypeYUY2, 3.0},
                      PictureCase{"MJPG", {{V4L2_PIX_FMT_YUYV, {{640, 480}}, false}, {V4L2_PIX_FMT_MJPEG, {{320, 240}}, false}},
                                  V4L2_PIX_FMT_MJPEG, kSubtypeMJPG, 6.0},
                      // A camera that lists JPEG is asked for JPEG, not for MJPEG.
                      PictureCase{"JPEG", {{V4L2_PIX_FMT_YUYV, {{640, 480}}, false}, {V4L2_PIX_FMT_JPEG, {{320, 240}}, false}},
                                  V4L2_PIX_FMT_JPEG, kSubtypeMJPG, 6.0}),
    [](const ::testing::TestParamInfo<PictureCase>& p) { return std::string(p.param.name); });

// Losing the camera mid-stream posts exactly one notification, and neither ResetControls(false) on
// the lost sensor nor the teardown adds another.
TEST(V4l2Backend, UnplugWhileStreamingGivesOneRemoval) {
    FakeUvcCamera camera;
    V4l2Backend backend(camera);
    test::RecordingSink sink;  // outlives the capture object
    test::CountingTarget target;
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(&target, &sink, 320, 240));
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 3; }));
    camera.Unplug();
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() >= 1; }));
    // The 30 ms wait gives a second, unwanted notification time to arrive before the count is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(target.posts.load(), 1);
    EXPECT_TRUE(capture.IsSensorLost());
    capture.ResetControls(false);
    capture.TeardownGraph();
    EXPECT_EQ(target.posts.load(), 1);
    EXPECT_EQ(camera.OpenFds(), 0);
}

// The sensor's name as the UVC driver gives it: "<product>: <function>" cut to 31 bytes, with
// the USB product string from sysfs beside it.
struct NameCase {
    // card is the driver's card name, product the sysfs product string, userName the name the
    // sensor is expected to carry, and result the code OpenSensor must return.
    const char* name;
    const char* card;
    const char* product;  // nullptr: sysfs has no product string
    const char* userName;
    int32_t result;
};

class SensorNameFromKernel : public ::testing::TestWithParam<NameCase> {};

TEST_P(SensorNameFromKernel, Classifies) {
    const NameCase& c = GetParam();
    FakeUvcCamera camera;
    camera.card = c.card;
    const std::string productFile = "/class/video4linux/video0/device/../product";
    if (c.product == nullptr) {
        camera.sysfs.erase(productFile);
    } else {
        // A trailing newline as in a real sysfs file; the matching must ignore it.
        camera.sysfs[productFile] = std::string(c.product) + "\n";
    }
    V4l2Backend backend(camera);
    SensorCapture capture(backend);
    SensorIdentity identity;
    identity.userName = c.userName;
    EXPECT_EQ(capture.OpenSensor(identity), c.result) << c.name;
    // Tears down after OpenSensor alone, without BuildGraph, and the opened node must still be
    // closed.
    capture.TeardownGraph();
    EXPECT_EQ(camera.OpenFds(), 0);
}

// A card of exactly 31 bytes may be a cut name, so it need only be a start of the user name:
// "USB2.0 VGA WebCam: USB2.0 VGA W" is 17 bytes of product, ": " and 12 of function. A shorter
// card is whole, so a 10-byte "USB2.0 VGA" does not match. When the card is the fallback, the
// sysfs product string decides, and a product longer than the user name is foreign.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorNameFromKernel,
    ::testing::Values(
        NameCase{"ProductAndFunction", "USB2.0 VGA WebCam: USB2.0 VGA W", "USB2.0 VGA WebCam", "USB2.0 VGA WebCam", kSensorReady},
        NameCase{"FunctionWithoutProductString", "USB2.0 VGA WebCam: USB2.0 VGA W", nullptr, "USB2.0 VGA WebCam", kSensorReady},
        NameCase{"OtherLetterCase", "usb2.0 vga webcam: usb2.0 vga w", nullptr, "USB2.0 VGA WebCam", kSensorReady},
        NameCase{"PlainCard", "USB2.0 VGA WebCam", nullptr, "USB2.0 VGA WebCam", kSensorReady},
        // A long product cut at 31 bytes, with and without the separator's start.
        NameCase{"ProductCut", "Zorvane Interactive Pen Sensor ", nullptr, "Zorvane Interactive Pen Sensor Two", kSensorReady},
        NameCase{"SeparatorCut", "Zorvane Interactive Pen Camera:", nullptr, "Zorvane Interactive Pen Camera", kSensorReady},
        // Only the product string tells: the card is the driver's fallback name.
        NameCase{"ProductStringOnly", "UVC Camera (05e1:0500)", "USB2.0 VGA WebCam", "USB2.0 VGA WebCam", kSensorReady},
        NameCase{"DefaultNameWithFunction", "Zorvane: Zorvane", "Zorvane", "USB2.0 VGA WebCam", kSensorDefaultName},
        NameCase{"LongerProduct", "USB2.0 VGA WebCam Pro: Video", "USB2.0 VGA WebCam Pro", "USB2.0 VGA WebCam", kSensorForeignName},
        NameCase{"ShortCardIsNoPrefix", "USB2.0 VGA", nullptr, "USB2.0 VGA WebCam", kSensorForeignName},
        NameCase{"OtherCamera", "Integrated Camera: Integrated C", "Integrated Camera", "USB2.0 VGA WebCam", kSensorForeignName}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

// Both nodes are denied, yet the camera is still listed from its sysfs name and index, with only
// the node of index 0 kept and EACCES recorded as its open error.
TEST(V4l2Backend, UnreadableNodeIsThereButNotOpenable) {
    FakeUvcCamera camera;
    camera.deniedNodes = {"/dev/video0", "/dev/video1"};
    camera.sysfs["/class/video4linux/video0/name"] = "USB2.0 VGA WebCam: USB2.0 VGA W\n";
    camera.sysfs["/class/video4linux/video0/index"] = "0\n";
    camera.sysfs["/class/video4linux/video1/index"] = "1\n";
    V4l2Backend backend(camera);
    std::vector<VideoDeviceInfo> devices;
    ASSERT_EQ(backend.EnumerateDevices(devices), kBackendOk);
    ASSERT_EQ(devices.size(), 1u);  // the camera's first node only
    EXPECT_EQ(devices[0].openError, EACCES);
    EXPECT_NE(devices[0].displayName.find("VID_05E1&PID_0500"), std::string::npos) << devices[0].displayName;
    SensorCapture capture(backend);
    // UnopenableDevice and LastResult then name the node and the errno, so the caller can tell a
    // permission problem from an absent camera.
    EXPECT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorSystemError);  // not "no sensor"
    EXPECT_EQ(capture.UnopenableDevice(), "/dev/video0");
    EXPECT_EQ(capture.LastResult(), EACCES);
}

// Streaming that ends by itself, for any reason, is reported once as the sensor's loss.
struct EndCase {
    // fault changes the fake camera while frames flow, so that capture ends without anyone asking.
    const char* name;
    std::vector<test::FakeFormat> formats;
    std::function<void(FakeUvcCamera&)> fault;
};

class CaptureEndsUnasked : public ::testing::TestWithParam<EndCase> {};

TEST_P(CaptureEndsUnasked, ReportedAsLost) {
    const EndCase& c = GetParam();
    FakeUvcCamera camera;
    camera.formats = c.formats;
    // The backend's second argument is 200 ms here and 2000 ms in AFewUnusableFramesAreNoLoss,
    // where 100 ms of wrongly sized frames must not count as a loss.
    V4l2Backend backend(camera, std::chrono::milliseconds(200));
    test::RecordingSink sink;  // outlives the capture object
    test::CountingTarget target;
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(&target, &sink, 320, 240)) << capture.ErrorText();
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 3; }));
    // The fault stays set, so every later poll, dequeue, queue or frame fails the same way.
    c.fault(camera);
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() >= 1; })) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(target.posts.load(), 1) << c.name;
    EXPECT_TRUE(capture.IsSensorLost()) << c.name;
    capture.TeardownGraph();
    EXPECT_EQ(camera.OpenFds(), 0);
}

// Single-format cameras, so that the wrongly sized frames hit the raw path in one case and the
// MJPG path in the other.
const std::vector<test::FakeFormat> kYuyvOnly = {{V4L2_PIX_FMT_YUYV, {{320, 240}}, false}};
const std::vector<test::FakeFormat> kMjpgOnly = {{V4L2_PIX_FMT_MJPEG, {{320, 240}}, false}};

// Errors from poll, dequeue and queue, and frames whose size differs from the negotiated one, in
// raw and in MJPG form, must each end in one loss report.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureEndsUnasked,
    ::testing::Values(EndCase{"PollError", kYuyvOnly, [](FakeUvcCamera& c) { c.pollError = EIO; }},
                      EndCase{"DequeueError", kYuyvOnly, [](FakeUvcCamera& c) { c.dequeueError = EIO; }},
                      EndCase{"QueueError", kYuyvOnly, [](FakeUvcCamera& c) { c.queueError = EINVAL; }},
                      EndCase{"ShortRawFrames", kYuyvOnly, [](FakeUvcCamera& c) { c.framesOfOtherSize = true; }},
                      EndCase{"MjpgOfOtherSize", kMjpgOnly, [](FakeUvcCamera& c) { c.framesOfOtherSize = true; }}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

// Wrongly sized frames for 100 ms are dropped without a notification, and delivery resumes, more
// than three new frames, once they are right again.
TEST(V4l2Backend, AFewUnusableFramesAreNoLoss) {
    FakeUvcCamera camera;
    V4l2Backend backend(camera, std::chrono::milliseconds(2000));
    test::RecordingSink sink;  // outlives the capture object
    test::CountingTarget target;
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(&target, &sink, 320, 240));
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 3; }));
    camera.framesOfOtherSize = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    camera.framesOfOtherSize = false;
    const int before = sink.frames.load();
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() > before + 3; }));
    EXPECT_EQ(target.posts.load(), 0);
    capture.TeardownGraph();
}

// Another camera on the bus streams while the sensor starts: at its smallest size, MJPG when
// it has it; when the bus still has no room, the sensor starts once more without it.
struct CompanionCase {
    const char* name;
    std::vector<test::FakeFormat> formats;
    // busBudget is the room the fake bus grants, in the same units as kSensorLoad.
    std::size_t busBudget;
    uint32_t fourcc;  // what the companion streamed
    std::pair<uint32_t, uint32_t> size;
    // How often the sensor's stream is turned on: 1 when it fits beside the companion, 2 when it
    // must start again after the companion is gone.
    int sensorStarts;
};

class CompanionOnTheBus : public ::testing::TestWithParam<CompanionCase> {};

// The companion starts streaming YUYV at 1280 × 720; before the sensor starts, the companion is
// moved to its smallest size, MJPEG when it lists it, and after BuildGraph it must be stopped and
// not held.
TEST_P(CompanionOnTheBus, SensorStarts) {
    const CompanionCase& c = GetParam();
    FakeUvcCamera camera;
    camera.formats = {{V4L2_PIX_FMT_YUYV, {{320, 240}}, false}};
    camera.companion.present = true;
    camera.companion.formats = c.formats;
    camera.companion.fourcc = V4L2_PIX_FMT_YUYV;
    camera.companion.width = 1280;
    camera.companion.height = 720;
    camera.busBudget = c.busBudget;
    V4l2Backend backend(camera);
    test::RecordingSink sink;  // outlives the capture object
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240)) << c.name << ": " << capture.ErrorText();
    EXPECT_GE(camera.StreamOnCount(test::kFakeCompanionNode), 1) << c.name;  // it did run
    EXPECT_EQ(camera.chosenFourcc(test::kFakeCompanionNode), c.fourcc) << c.name;
    EXPECT_EQ(camera.chosenSize(test::kFakeCompanionNode), c.size) << c.name;
    EXPECT_EQ(camera.StreamOnCount(), c.sensorStarts) << c.name;
    EXPECT_FALSE(capture.HasCompanion());
    EXPECT_FALSE(camera.Streaming(test::kFakeCompanionNode));
    ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 2; }));
    capture.TeardownGraph();
    EXPECT_EQ(camera.OpenFds(), 0);
}

// 320 × 240 × 2 = 153600, at two bytes per YUYV pixel.
constexpr std::size_t kSensorLoad = 320 * 240 * 2;  // YUYV

// SmallestMjpg leaves room for 640 × 360 / 2 = 115200 beside the sensor, and MJPEG's smallest size
// is taken over YUYV's smaller 320 × 180. SmallestRaw has no MJPEG, and YUYV at 320 × 180 × 2 =
// 115200 fits exactly. NoRoomBeside leaves only 1000, so even the smallest size does not fit and
// the sensor starts a second time.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionOnTheBus,
    ::testing::Values(
        CompanionCase{"SmallestMjpg",
                      {{V4L2_PIX_FMT_YUYV, {{1280, 720}, {320, 180}}, false}, {V4L2_PIX_FMT_MJPEG, {{1280, 720}, {640, 360}}, false}},
                      kSensorLoad + 640 * 360 / 2, V4L2_PIX_FMT_MJPEG, {640, 360}, 1},
        CompanionCase{"SmallestRaw", {{V4L2_PIX_FMT_YUYV, {{1280, 720}, {640, 480}, {320, 180}}, false}},
                      kSensorLoad + 320 * 180 * 2, V4L2_PIX_FMT_YUYV, {320, 180}, 1},
        CompanionCase{"NoRoomBeside", {{V4L2_PIX_FMT_YUYV, {{1280, 720}, {320, 180}}, false}}, kSensorLoad + 1000,
                      V4L2_PIX_FMT_YUYV, {320, 180}, 2}),
    [](const ::testing::TestParamInfo<CompanionCase>& p) { return std::string(p.param.name); });

// Five open, build and teardown rounds: after each TeardownGraph the frame count stays the same
// for 5 ms, so no delivery follows its return, and overlaps stays 0 across all rounds.
TEST(V4l2Backend, TeardownWhileFramesFlowStopsDelivery) {
    FakeUvcCamera camera;
    V4l2Backend backend(camera);
    test::RecordingSink sink;  // outlives the capture object
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
        ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240));
        ASSERT_TRUE(WaitFor([&] { return sink.frames.load() >= 1; }));
        capture.TeardownGraph();
        const int seen = sink.frames.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(sink.frames.load(), seen);
        // Cleared each round so the next wait needs a frame from the new stream.
        sink.frames = 0;
    }
    EXPECT_EQ(sink.overlaps.load(), 0);
    EXPECT_EQ(camera.OpenFds(), 0);
}

// Exposure is in log2 seconds: the control's range of 1 to 5000 steps of 100 µs becomes -13 to -1,
// with the hue row left invalid.
TEST(V4l2Controls, RangesExposureAndExtensionUnit) {
    FakeUvcCamera camera;
    V4l2Backend backend(camera);
    test::RecordingSink sink;  // outlives the capture object
    SensorCapture capture(backend);
    capture.SetSettleDelay(std::chrono::milliseconds(0));
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    ASSERT_TRUE(capture.BuildGraph(nullptr, &sink, 320, 240));
    const ControlEntry& exposure = capture.CameraTable()[kExposure];
    ASSERT_EQ(exposure.valid, 1);
    EXPECT_EQ(exposure.minimum, -13);  // 1 step of 100 us is 2^-13.3 s
    EXPECT_EQ(exposure.maximum, -1);   // 0.5 s
    EXPECT_EQ(exposure.defaultValue, -6);
    EXPECT_EQ(capture.ImageTable()[kBrightness].minimum, -64);
    EXPECT_EQ(capture.ImageTable()[kHue].valid, 0);

    EXPECT_TRUE(capture.SetExposure(-5));
    EXPECT_EQ(camera.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, 313);  // 10000 / 32 = 312.5
    // Setting exposure also switches auto exposure to manual, and white balance turns its auto
    // mode off before the temperature is written.
    EXPECT_EQ(camera.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
    EXPECT_TRUE(capture.SetImageProperty(kWhiteBalance, 5000));
    EXPECT_EQ(camera.controls[V4L2_CID_AUTO_WHITE_BALANCE].value, 0);
    EXPECT_EQ(camera.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, 5000);

    // Both go through the extension unit found in the descriptors: the power-line frequency as
    // selector 2 with the bytes {1, 0}, the constant as selector 1, every write addressed to unit
    // 4.
    EXPECT_TRUE(capture.SetPowerLineFrequency(50));
    EXPECT_TRUE(capture.SetExtensionConstant(1));
    const auto writes = camera.ExtensionWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, 2);
    EXPECT_EQ(writes[0].second, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(writes[1].first, 1);
    for (uint8_t unit : camera.LastXuUnits()) EXPECT_EQ(unit, 4);
    capture.TeardownGraph();
}

// The descriptors list a unit whose GUID is not the sensor's, so SetPowerLineFrequency fails and
// no extension write is made.
TEST(V4l2Controls, NoExtensionUnitWithThatGuid) {
    FakeUvcCamera camera;
    camera.sysfs["/class/video4linux/video0/device/../descriptors"] =
        test::MakeUvcDescriptors({{4, *ParseGuid("{3F1E6B2A-9D47-4C05-B8E3-52A0D7C19E65}")}});
    V4l2Backend backend(camera);
    SensorCapture capture(backend);
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    EXPECT_FALSE(capture.SetPowerLineFrequency(60));
    EXPECT_TRUE(camera.LastXuUnits().empty());
    capture.TeardownGraph();

    // An ordinary webcam offers the standard anti-flicker control instead.
    camera.controls[V4L2_CID_POWER_LINE_FREQUENCY] = {0, 3, 1, 3, 3};
    // Reopening picks up the standard control the camera now offers, and 60 is written as
    // V4L2_CID_POWER_LINE_FREQUENCY_60HZ.
    ASSERT_EQ(capture.OpenSensor(SensorIdentity{}), kSensorReady);
    EXPECT_TRUE(capture.SetPowerLineFrequency(60));
    EXPECT_EQ(camera.controls[V4L2_CID_POWER_LINE_FREQUENCY].value, V4L2_CID_POWER_LINE_FREQUENCY_60HZ);
    EXPECT_TRUE(camera.LastXuUnits().empty());
}

// FindExtensionUnit returns the id of the unit with the given GUID, passing over units with other
// GUIDs, and returns nothing for empty or cut-short data; ParseGuid rejects a string without
// braces or with a non-hex digit.
TEST(UvcDescriptors, FindsTheUnitOnlyInsideVideoControl) {
    const UsbGuid guid = SensorExtensionGuid();
    EXPECT_EQ(guid[0], 0x2A);
    EXPECT_EQ(guid[3], 0x3F);
    EXPECT_EQ(guid[4], 0x47);
    EXPECT_EQ(guid[6], 0x05);
    EXPECT_EQ(guid[8], 0xB8);
    EXPECT_EQ(FindExtensionUnit(test::MakeUvcDescriptors({{3, guid}}), guid), std::optional<uint8_t>(3));
    EXPECT_EQ(FindExtensionUnit(test::MakeUvcDescriptors({{7, *ParseGuid("{00000000-0000-0000-0000-000000000000}")}, {9, guid}}), guid),
              std::optional<uint8_t>(9));
    EXPECT_FALSE(FindExtensionUnit(test::MakeUvcDescriptors({}), guid));
    // Truncated in the middle of the unit.
    const std::string whole = test::MakeUvcDescriptors({{3, guid}});
    EXPECT_FALSE(FindExtensionUnit(whole.substr(0, 18 + 9 + 9 + 13 + 10), guid));
    EXPECT_FALSE(FindExtensionUnit(std::string("\x00\x04", 2), guid));
    EXPECT_FALSE(ParseGuid("3F1E6B2A-9D47-4C05-B8E3-52A0D7C19E64"));
    EXPECT_FALSE(ParseGuid("{3F1E6B2A-9D47-4C05-B8E3-52A0D7C19E6G}"));
}

// log2Seconds is the exposure in log2 seconds, steps the same exposure in 100 µs steps.
struct ExposureCase {
    int32_t log2Seconds;
    int32_t steps;
};

class ExposureConversion : public ::testing::TestWithParam<ExposureCase> {};

// Both directions round to the nearest: 0 is 10000 steps, each step down halves, so -5 gives 10000
// / 32 = 312.5, which rounds to 313; -8 gives 39.06, i.e. 39; -13 gives 1.22, i.e. 1; 3 gives
// 80000.
TEST_P(ExposureConversion, RoundsBothWays) {
    EXPECT_EQ(ExposureToV4l2(GetParam().log2Seconds), GetParam().steps);
    EXPECT_EQ(ExposureFromV4l2(GetParam().steps), GetParam().log2Seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExposureConversion,
                         ::testing::Values(ExposureCase{0, 10000}, ExposureCase{-1, 5000}, ExposureCase{-2, 2500},
                                           ExposureCase{-5, 313}, ExposureCase{-8, 39}, ExposureCase{-13, 1},
                                           ExposureCase{3, 80000}));

// Extremes clamp: -40 still gives one step and 40 stops at the int32 maximum. The minimum rounds
// so the value converts back within range: 3 steps give -11, which is 10000 / 2048 ≈ 4.9, so 5
// steps. The maximum of 2047 steps gives -3, 1250 steps, because -2 would be 2500.
TEST(ExposureConversion, ExtremesStayInRange) {
    EXPECT_EQ(ExposureToV4l2(-40), 1);
    EXPECT_EQ(ExposureToV4l2(40), 2147483647);
    EXPECT_EQ(ExposureFromV4l2(0), -13);
    EXPECT_EQ(ExposureMinimumFromV4l2(3), -11);  // 2^-12 s would be 2 steps
    EXPECT_EQ(ExposureMaximumFromV4l2(2047), -3);
}

}  // namespace
}  // namespace zp
