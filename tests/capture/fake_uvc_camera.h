// A UVC camera played behind the V4L2 device calls: nodes, sysfs attributes and descriptors,
// formats and frame sizes, controls with ranges, an extension unit, mmap buffers and ENODEV
// once unplugged.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "capture/v4l2/device_calls.h"

namespace zp::test {

struct FakeFormat {
    uint32_t fourcc;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    bool emulated = false;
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

class FakeUvcCamera final : public V4l2DeviceCalls {
public:
    FakeUvcCamera();

    // Scenario.
    std::vector<FakeFormat> formats;
    std::map<uint32_t, FakeControl> controls;
    std::map<uint8_t, FakeExtension> extension;
    std::map<std::string, std::string> sysfs;
    std::string card = "USB2.0 VGA WebCam";
    cv::Mat picture;  // upright BGR picture the camera sees
    int jpegQuality = 95;

    void Unplug();
    // What the program asked for.
    uint32_t chosenFourcc() const;
    uint32_t chosenRateDenominator() const;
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
    int IoctlLocked(int fd, unsigned long request, void* arg);
    std::vector<uint8_t> EncodeFrame() const;

    mutable std::mutex lock_;
    std::map<int, std::string> fds_;
    int nextFd_ = 10;
    bool unplugged_ = false;
    uint32_t fourcc_ = V4L2_PIX_FMT_YUYV;
    uint32_t width_ = 320;
    uint32_t height_ = 240;
    uint32_t rateDenominator_ = 0;
    std::vector<std::vector<uint8_t>> buffers_;
    std::deque<uint32_t> queued_;
    bool streaming_ = false;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> extensionWrites_;
    std::vector<uint8_t> xuUnits_;
    std::vector<uint8_t> pendingFrame_;
};

}  // namespace zp::test
