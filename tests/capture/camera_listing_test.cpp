// The cameras of a sysfs tree as the camera list and the start-up choice see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/camera_offers.h"
#include "capture/v4l2/camera_listing.h"
#include "capture/v4l2/uvc_stream_formats.h"
#include "tests/support/camera_sysfs.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// Two webcams: one with 320 x 240 in both formats (60 fps in MJPEG), one that offers only HD.
class CameraTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The first camera offers both formats at two sizes, and its MJPG lists 30 and 60 fps. The
        // second has no product name or serial, sits on port 3-1 and uses node index 2.
        test::WriteSysfsCamera(sysfs, {"1-2", "046d", "0825", "HD Webcam C270", "A1B2C3", 0,
                                       {{"YUY2", {{640, 480}, {320, 240}}, {30, 15}},
                                        {"MJPG", {{640, 480}, {320, 240}}, {30, 60}}}});
        test::WriteSysfsCamera(sysfs, {"3-1", "04f2", "b6d9", "", "", 2, {{"MJPG", {{1280, 720}}, {30}}}});
    }
    test::TempFolder folder;
    fs::path sysfs = folder / "sys";
};

TEST_F(CameraTree, ListsCaptureNodesWithIdsAndWhatTheyOfferAt320x240) {
    const std::vector<ListedCamera> cameras = ListCameras(sysfs);
    // vidPid upper-cases the hex ids, and instanceId joins it with the serial. The rate shown for
    // each format is the higher one it lists, and the same rates appear at both sizes.
    ASSERT_EQ(cameras.size(), 2u);  // the two metadata nodes are not cameras

    EXPECT_EQ(cameras[0].node, "/dev/video0");
    EXPECT_EQ(cameras[0].name, "HD Webcam C270");
    EXPECT_EQ(cameras[0].vendorId, "046d");
    EXPECT_EQ(cameras[0].productId, "0825");
    EXPECT_EQ(cameras[0].vidPid, "VID_046D&PID_0825");
    EXPECT_EQ(cameras[0].instanceId, "USB\\VID_046D&PID_0825\\A1B2C3");
    EXPECT_EQ(FormatsAt(cameras[0], 320, 240), "YUYV 30 fps, MJPG 60 fps");
    EXPECT_EQ(FormatsAt(cameras[0], 640, 480), "YUYV 30 fps, MJPG 60 fps");

    EXPECT_EQ(cameras[1].node, "/dev/video2");
    // The second camera lists nothing at 320 x 240 because it offers only 1280 x 720.
    EXPECT_EQ(cameras[1].name, "UVC Camera");  // no product string: the node's name
    EXPECT_EQ(cameras[1].instanceId, "USB\\VID_04F2&PID_B6D9\\3-1");  // no serial: the port
    EXPECT_EQ(FormatsAt(cameras[1], 320, 240), "");
    EXPECT_EQ(FormatsAt(cameras[1], 1280, 720), "MJPG 30 fps");
}

TEST_F(CameraTree, CamerasAreNamedByNodeIdsOrListNumber) {
    const std::vector<ListedCamera> cameras = ListCameras(sysfs);
    struct Case {
        const char* wanted;
        int32_t index;
    };
    // Cameras are found by device node, by vendor:product pair in either case, or by list number
    // starting at 1. A name of a known form that matches no camera gives -1, as "0" also does. A
    // pair without the colon, a plain word or empty text gives -2.
    for (const Case& c : {Case{"/dev/video0", 0}, Case{"/dev/video2", 1}, Case{"/dev/video1", -1}, Case{"046d:0825", 0},
                          Case{"04F2:B6D9", 1}, Case{"1234:5678", -1}, Case{"1", 0}, Case{"2", 1}, Case{"3", -1},
                          Case{"0", -1}, Case{"046d0825", -2}, Case{"webcam", -2}, Case{"", -2}}) {
        EXPECT_EQ(FindCamera(cameras, c.wanted), c.index) << c.wanted;
    }
}

TEST(CameraTreeEdges, NoVideoFolderMeansNoCameras) {
    test::TempFolder folder;
    // A tree with no video folder yields an empty list.
    EXPECT_TRUE(ListCameras(folder / "sys").empty());
}

TEST(UvcStreamFormats, TruncatedDescriptorsKeepWhatWasWhole) {
    const std::string whole = test::UvcDescriptors({{"YUY2", {{320, 240}, {160, 120}}, {30}}});
    EXPECT_EQ(ListUvcFrameSizes(whole).size(), 2u);
    // Cutting the last three bytes spoils the second frame descriptor, so only the whole first
    // one, 320 x 240 at 30 fps, is kept. Empty input gives no sizes.
    const std::vector<UvcFrameSize> cut = ListUvcFrameSizes(whole.substr(0, whole.size() - 3));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].width, 320);
    EXPECT_EQ(cut[0].maxFramesPerSecond, 30);
    EXPECT_TRUE(ListUvcFrameSizes("").empty());
}

TEST(CameraOffers, OtherCamerasOncePerUsbIdPair) {
    std::vector<VideoDeviceInfo> devices = {
        {"v4l2:USB\\VID_05E1&PID_0500&MI_00\\usb-1:/dev/video0", "USB2.0 VGA WebCam: USB2.0 VGA W", "/dev/video0"},
        {"v4l2:USB\\VID_046D&PID_0825&MI_00\\usb-2:/dev/video2", "HD Webcam C270", "/dev/video2"},
        {"v4l2:USB\\VID_046D&PID_0825&MI_02\\usb-2:/dev/video4", "HD Webcam C270", "/dev/video4"},
        {"v4l2:platform:vivid:/dev/video6", "vivid", "/dev/video6"}};
    devices[1].productName = "C270 HD WEBCAM";
    // The two C270 interfaces share one USB pair, so they give a single offer from the first node
    // listed. The excluded pair and the platform device without a USB pair give no offer.
    const std::vector<CameraOffer> offers = CamerasOtherThan(devices, "VID_05E1&PID_0500");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].vidPid, "VID_046D&PID_0825");
    EXPECT_EQ(offers[0].name, "C270 HD WEBCAM");  // the product string, as the name check compares
    EXPECT_EQ(offers[0].path, "/dev/video2");
    EXPECT_EQ(OfferLabel(offers[0]), "C270 HD WEBCAM (VID_046D&PID_0825, /dev/video2)");

    // A camera with an empty name gets its vidPid as userName, so the record never holds empty
    // text.
    const SensorIdentity identity = IdentityForCamera({"VID_046D&PID_0825", "", "/dev/video2"}, SensorIdentity{});
    EXPECT_EQ(identity.userName, "VID_046D&PID_0825");  // never an empty text in the record
    EXPECT_EQ(identity.defaultName, "Zorvane");
}

}  // namespace
}  // namespace zp
