// A UVC camera played behind the V4L2 device calls: nodes, sysfs attributes and descriptors,
// formats and frame sizes, controls with ranges, an extension unit, mmap buffers and ENODEV
// once unplugged. The sensor is "/dev/video0" (capture) with "/dev/video1" (metadata); a second
// camera on the same bus can be "/dev/video2". Faults can be switched on while it streams.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "capture/v4l2/device_calls.h"

namespace zp::test {

struct FakeFormat {
    uint32_t fourcc;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    bool emulated = false;
    // Frame rates offered at every size, as discrete intervals 1/rate; none: the driver lists no
    // intervals (VIDIOC_ENUM_FRAMEINTERVALS answers EINVAL).
    std::vector<uint32_t> rates = {};
};

struct FakeControl {
    int32_t minimum;
    int32_t maximum;
    int32_t step;
    int32_t defaultValue;
    int32_t value;
};

struct FakeExtension {
    uint16_t length = 2;
    uint8_t info = 0x03;
    std::vector<uint8_t> value = std::vector<uint8_t>(2, 0);
};

// USB descriptors of a camera with a video control interface holding the given extension
// units (unit id, GUID in descriptor byte order) and a streaming interface with an MJPEG
// format descriptor (whose subtype equals the extension unit's).
std::string MakeUvcDescriptors(const std::vector<std::pair<uint8_t, std::array<uint8_t, 16>>>& units);

// The other camera: its formats, and the format it streams at unless told otherwise.
struct FakeCompanionCamera {
    bool present = false;
    std::vector<FakeFormat> formats;
    uint32_t fourcc = V4L2_PIX_FMT_YUYV;
    uint32_t width = 1280;
    uint32_t height = 720;
};

inline constexpr const char* kFakeSensorNode = "/dev/video0";
inline constexpr const char* kFakeCompanionNode = "/dev/video2";

class FakeUvcCamera final : public V4l2DeviceCalls {
public:
    FakeUvcCamera();

    // Scenario.
    std::vector<FakeFormat> formats;
    std::map<uint32_t, FakeControl> controls;
    std::map<uint8_t, FakeExtension> extension;
    std::map<std::string, std::string> sysfs;
    // As the UVC driver names a camera: "<product>: <function>" cut to 31 bytes.
    std::string card = "USB2.0 VGA WebCam: USB2.0 VGA W";
    cv::Mat picture;  // upright BGR picture the camera sees
    int jpegQuality = 95;
    FakeCompanionCamera companion;
    // Bytes a frame the bus carries for all streaming nodes together (YUYV two a pixel, BGR24
    // three, MJPEG and JPEG half a pixel); STREAMON beyond it answers ENOSPC. 0: no limit.
    std::size_t busBudget = 0;
    // Nonzero: the frame rate the camera grants whatever it is asked for.
    uint32_t grantedRate = 0;
    // Nodes the user may not open (EACCES).
    std::set<std::string> deniedNodes;

    // Faults of the sensor's capture node, effective at once: poll, DQBUF and QBUF fail with
    // the given errno (0: none); frames come at half the size the format says.
    std::atomic<int> pollError{0};
    std::atomic<int> dequeueError{0};
    std::atomic<int> queueError{0};
    std::atomic<bool> framesOfOtherSize{false};

    void Unplug();
    // What the program asked for (of the sensor unless a node is named).
    uint32_t chosenFourcc(const std::string& node = kFakeSensorNode) const;
    std::pair<uint32_t, uint32_t> chosenSize(const std::string& node = kFakeSensorNode) const;
    uint32_t chosenRateDenominator() const;
    int StreamOnCount(const std::string& node = kFakeSensorNode) const;
    bool Streaming(const std::string& node = kFakeSensorNode) const;
    int OpenFds() const;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> ExtensionWrites() const;
    std::vector<uint8_t> LastXuUnits() const;

    int Open(const std::string& path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int Munmap(void* address, std::size_t length) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::vector<std::string> ListVideoNodes() override;
    bool ReadSysfs(const std::string& path, std::string& contents) override;

private:
    struct Node {
        uint32_t fourcc = V4L2_PIX_FMT_YUYV;
        uint32_t width = 320;
        uint32_t height = 240;
        std::vector<std::vector<uint8_t>> buffers;
        std::deque<uint32_t> queued;
        bool streaming = false;
        int streamOns = 0;
    };

    int IoctlLocked(int fd, unsigned long request, void* arg);
    const std::vector<FakeFormat>& FormatsOf(const std::string& node) const;
    std::size_t BusLoad() const;
    Node& NodeOf(int fd);

    mutable std::mutex lock_;
    std::map<int, std::string> fds_;
    std::map<std::string, Node> nodes_;
    int nextFd_ = 10;
    bool unplugged_ = false;
    uint32_t rateDenominator_ = 0;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> extensionWrites_;
    std::vector<uint8_t> xuUnits_;
    std::vector<uint8_t> pendingFrame_;
};

}  // namespace zp::test
