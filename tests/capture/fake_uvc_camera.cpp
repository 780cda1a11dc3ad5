/*
 * Plays a UVC camera in memory behind the V4L2 device calls, so that capture code runs against it
 * without hardware. Open maps a fresh descriptor to a node path and creates that node's state
 * (format, buffers, queue, streaming flag). Ioctl answers V4L2 and UVC extension requests against
 * that state, and Mmap hands out the node's buffer vectors. Poll reports a descriptor readable
 * once its node streams with a buffer queued. Every member that touches shared state takes lock_,
 * so tests can read what the program asked for while capture threads keep calling. The calls must
 * come in driver order: S_FMT, then REQBUFS, QUERYBUF and Mmap, then QBUF and STREAMON, and only
 * then Poll and DQBUF.
 */
#include "fake_uvc_camera.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace zp::test {

namespace {

// Buffers get at least 64 pages. Mmap offsets are spaced 1024 pages apart, so dividing an offset
// by that spacing gives back the buffer index.
constexpr std::size_t kPage = 4096;

// Rounds to the nearest integer and clamps to a byte: 260.4 gives 255 and -3.2 gives 0.
uint8_t Clip(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Zero-fills the whole field and copies at most size - 1 bytes, so the text always ends in a NUL.
// A 20-character text in a 16-byte field keeps its first 15 characters.
void CopyText(uint8_t* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

}  // namespace

// Concatenates the fixed descriptors, then adds one extension unit descriptor per entry carrying
// its unit id and GUID, then the streaming part. An empty list gives a control interface with no
// extension units.
std::string MakeUvcDescriptors(const std::vector<std::pair<uint8_t, std::array<uint8_t, 16>>>& units) {
    std::string d;
    // Appends each int as one byte, truncated to char.
    auto add = [&d](std::initializer_list<int> bytes) {
        for (int b : bytes) d.push_back(static_cast<char>(b));
    };
    add({18, 1, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 0xE1, 0x05, 0x00, 0x05, 0x00, 0x01, 1, 2, 0, 1});  // device
    add({9, 2, 0, 0, 2, 1, 0, 0x80, 250});                                                           // configuration
    add({9, 4, 0, 0, 1, 0x0E, 0x01, 0x00, 0});                                                      // video control
    add({13, 0x24, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 1, 1});                                      // VC header
    for (const auto& [unit, guid] : units) {
        std::string xu = {char(26), char(0x24), char(0x06), static_cast<char>(unit)};
        for (uint8_t g : guid) xu.push_back(static_cast<char>(g));
        xu += std::string{char(2), char(1), char(1), char(2), char(0x03), char(0x00), char(0)};  // controls, pins, bmControls
        // Pins the unit's descriptor at the 26 bytes its first byte declares, whatever the bytes
        // appended before it add up to.
        xu.resize(26, 0);
        d += xu;
    }
    add({9, 4, 1, 0, 0, 0x0E, 0x02, 0x00, 0});  // video streaming
    // An MJPEG format descriptor: subtype 6 as well, but inside the streaming interface.
    std::string format = {char(27), char(0x24), char(0x06), char(1)};
    // The 23 filler bytes bring the format descriptor to the 27 bytes its first byte declares.
    for (int i = 0; i < 23; ++i) format.push_back(static_cast<char>(0x2A));
    d += format;
    return d;
}

// Builds the default scenario. Both formats offer the same two sizes and no frame rates, so
// VIDIOC_ENUM_FRAMEINTERVALS answers EINVAL until a test adds rates. The sysfs entries are written
// for both the sensor and the companion.
FakeUvcCamera::FakeUvcCamera() {
    formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}, {320, 240}}, false}, {V4L2_PIX_FMT_MJPEG, {{640, 480}, {320, 240}}, false}};
    controls[V4L2_CID_BRIGHTNESS] = {-64, 64, 1, 0, 0};
    controls[V4L2_CID_CONTRAST] = {0, 95, 1, 32, 32};
    controls[V4L2_CID_GAMMA] = {100, 300, 1, 165, 165};
    controls[V4L2_CID_GAIN] = {0, 100, 1, 0, 0};
    controls[V4L2_CID_EXPOSURE_AUTO] = {0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_APERTURE_PRIORITY};
    controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {1, 5000, 1, 156, 156};
    controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE] = {2800, 6500, 10, 4600, 4600};
    // Automatic white balance starts on, so setting the temperature answers EBUSY until the
    // program turns it off.
    controls[V4L2_CID_AUTO_WHITE_BALANCE] = {0, 1, 1, 1, 1};
    // Selectors 1 and 2 exist with two zero bytes each; queries for any other selector answer
    // ENOENT.
    extension[1] = FakeExtension{};
    extension[2] = FakeExtension{};
    // The keys keep their "/../" parts literally. ReadSysfs matches exact strings, so the caller
    // must build the very same path.
    const std::string device = "/class/video4linux/video0/device";
    sysfs[device + "/../idVendor"] = "05e1\n";
    sysfs[device + "/../idProduct"] = "0500\n";
    sysfs[device + "/bInterfaceNumber"] = "00\n";
    // The one extension unit is given id 4, which is the only unit UVCIOC_CTRL_QUERY answers.
    sysfs[device + "/../descriptors"] = MakeUvcDescriptors({{4, {0x2A, 0x6B, 0x1E, 0x3F, 0x47, 0x9D, 0x05, 0x4C, 0xB8,
                                                                 0xE3, 0x52, 0xA0, 0xD7, 0xC1, 0x9E, 0x64}}});
    sysfs[device + "/../product"] = "USB2.0 VGA WebCam\n";
    // These entries exist even while companion.present is false; only Open and ListVideoNodes look
    // at that flag.
    const std::string other = "/class/video4linux/video2/device";
    sysfs[other + "/../idVendor"] = "04f2\n";
    sysfs[other + "/../idProduct"] = "b6d9\n";
    sysfs[other + "/bInterfaceNumber"] = "00\n";
    sysfs[other + "/../product"] = "Integrated Camera\n";
    companion.formats = {{V4L2_PIX_FMT_YUYV, {{1280, 720}, {640, 480}, {320, 180}}, false},
                         {V4L2_PIX_FMT_MJPEG, {{1280, 720}, {640, 360}}, false}};
    // The default picture is black at the sensor's default size of 320x240.
    picture = cv::Mat(240, 320, CV_8UC3, cv::Scalar(0, 0, 0));
}

// Once this is set, Open answers ENOENT, every ioctl answers ENODEV and Poll reports POLLERR |
// POLLHUP. Descriptors already open stay in fds_, so Close still succeeds on them.
void FakeUvcCamera::Unplug() {
    std::lock_guard<std::mutex> guard(lock_);
    unplugged_ = true;
}

// Gives 0 for a node never opened. An opened node reports YUYV at 320x240 until S_FMT succeeds.
uint32_t FakeUvcCamera::chosenFourcc(const std::string& node) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = nodes_.find(node);
    return found == nodes_.end() ? 0 : found->second.fourcc;
}

std::pair<uint32_t, uint32_t> FakeUvcCamera::chosenSize(const std::string& node) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = nodes_.find(node);
    return found == nodes_.end() ? std::pair<uint32_t, uint32_t>{0, 0}
                                 : std::pair<uint32_t, uint32_t>{found->second.width, found->second.height};
}

// The last denominator the program asked of the sensor through S_PARM, recorded before any
// grantedRate rewrite. It is 0 if the program never asked.
uint32_t FakeUvcCamera::chosenRateDenominator() const {
    std::lock_guard<std::mutex> guard(lock_);
    return rateDenominator_;
}

// Counts every STREAMON, including repeats on a node already streaming and those refused with
// ENOSPC.
int FakeUvcCamera::StreamOnCount(const std::string& node) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = nodes_.find(node);
    return found == nodes_.end() ? 0 : found->second.streamOns;
}

bool FakeUvcCamera::Streaming(const std::string& node) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = nodes_.find(node);
    return found != nodes_.end() && found->second.streaming;
}

// Counts descriptors not yet closed, including those opened before Unplug.
int FakeUvcCamera::OpenFds() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(fds_.size());
}

std::vector<std::pair<uint8_t, std::vector<uint8_t>>> FakeUvcCamera::ExtensionWrites() const {
    std::lock_guard<std::mutex> guard(lock_);
    return extensionWrites_;
}

// Holds every unit the program queried, in order and never cleared, including units that were
// answered ENOENT.
std::vector<uint8_t> FakeUvcCamera::LastXuUnits() const {
    std::lock_guard<std::mutex> guard(lock_);
    return xuUnits_;
}

// Existence is checked before permission, so a denied node that does not exist answers ENOENT. The
// flags are ignored.
int FakeUvcCamera::Open(const std::string& path, int) {
    std::lock_guard<std::mutex> guard(lock_);
    const bool exists = path == "/dev/video0" || path == "/dev/video1" || (path == kFakeCompanionNode && companion.present);
    if (unplugged_ || !exists) {
        errno = ENOENT;
        return -1;
    }
    if (deniedNodes.count(path) != 0) {
        errno = EACCES;
        return -1;
    }
    // The companion takes its configured format only on its first open; reopening keeps whatever
    // S_FMT set last.
    if (nodes_.count(path) == 0 && path == kFakeCompanionNode) {
        Node& node = nodes_[path];
        node.fourcc = companion.fourcc;
        node.width = companion.width;
        node.height = companion.height;
    }
    // Creates the state with defaults on the node's first open; on later opens this does nothing.
    nodes_[path];
    // Descriptors start at 10 and only increase, so a closed descriptor is never handed out again.
    fds_[nextFd_] = path;
    return nextFd_++;
}

// Closing leaves the node's buffers and streaming flag as they were, so a node still streaming
// keeps counting in BusLoad.
int FakeUvcCamera::Close(int fd) {
    std::lock_guard<std::mutex> guard(lock_);
    if (fds_.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

namespace {

// Scales the picture to the requested size by nearest neighbour. BGR24 yields the raw pixel bytes,
// MJPEG and JPEG yield a JPEG at the given quality, and any other fourcc is encoded as YUYV.
std::vector<uint8_t> EncodeFrame(const cv::Mat& picture, uint32_t fourcc, uint32_t width, uint32_t height, int quality) {
    cv::Mat upright;
    cv::resize(picture, upright, cv::Size(static_cast<int>(width), static_cast<int>(height)), 0, 0, cv::INTER_NEAREST);
    if (fourcc == V4L2_PIX_FMT_BGR24) {
        // cv::resize allocates a fresh continuous matrix, so datastart..dataend spans exactly
        // width * height * 3 bytes.
        return std::vector<uint8_t>(upright.datastart, upright.dataend);
    }
    if (fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG) {
        std::vector<uint8_t> jpeg;
        cv::imencode(".jpg", upright, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
        return jpeg;
    }
    // YUYV with BT.601 studio range; chroma of each pixel pair from its average.
    std::vector<uint8_t> yuyv(static_cast<std::size_t>(width) * height * 2);
    // Luma goes at even offsets, U at offset 1 of each pixel pair and V at offset 3. With an odd
    // width the last column stays zero. Worked for white (255, 255, 255): Y = 16 + 255 * 0.8588 ≈
    // 235, and U = V = 128.
    for (int y = 0; y < upright.rows; ++y) {
        for (int x = 0; x + 1 < upright.cols; x += 2) {
            double u = 0.0;
            double v = 0.0;
            for (int k = 0; k < 2; ++k) {
                const cv::Vec3b p = upright.at<cv::Vec3b>(y, x + k);
                const double b = p[0], g = p[1], r = p[2];
                yuyv[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x + k)) * 2] =
                    Clip(16.0 + 0.2568 * r + 0.5041 * g + 0.0979 * b);
                u += 128.0 - 0.1482 * r - 0.2910 * g + 0.4392 * b;
                v += 128.0 + 0.4392 * r - 0.3678 * g - 0.0714 * b;
            }
            const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 2;
            yuyv[at + 1] = Clip(u / 2.0);
            yuyv[at + 3] = Clip(v / 2.0);
        }
    }
    return yuyv;
}

// Estimates the bytes of one frame for the bus budget. For 640x480 that is 614400 in YUYV, 921600
// in BGR24 and 153600 in MJPEG.
std::size_t FrameCost(uint32_t fourcc, uint32_t width, uint32_t height) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (fourcc == V4L2_PIX_FMT_BGR24) return pixels * 3;
    if (fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG) return pixels / 2;
    return pixels * 2;
}

// The V4L2 type of a control: the automatic switches are booleans, the modes menus.
uint32_t ControlType(uint32_t id) {
    switch (id) {
    case V4L2_CID_AUTO_WHITE_BALANCE:
    case V4L2_CID_HUE_AUTO:
    case V4L2_CID_FOCUS_AUTO: return V4L2_CTRL_TYPE_BOOLEAN;
    case V4L2_CID_EXPOSURE_AUTO:
    case V4L2_CID_POWER_LINE_FREQUENCY: return V4L2_CTRL_TYPE_MENU;
    default: return V4L2_CTRL_TYPE_INTEGER;
    }
}

}  // namespace

// Only the companion node has its own list; the metadata node "/dev/video1" answers with the
// sensor's formats.
const std::vector<FakeFormat>& FakeUvcCamera::FormatsOf(const std::string& node) const {
    return node == kFakeCompanionNode ? companion.formats : formats;
}

// Sums the cost of every node marked streaming, whether or not a descriptor is still open on it.
// It is called with lock_ already held.
std::size_t FakeUvcCamera::BusLoad() const {
    std::size_t load = 0;
    for (const auto& [path, node] : nodes_) {
        if (node.streaming) load += FrameCost(node.fourcc, node.width, node.height);
    }
    return load;
}

// fds_.at throws on an unknown descriptor, so callers check fds_ first.
FakeUvcCamera::Node& FakeUvcCamera::NodeOf(int fd) { return nodes_[fds_.at(fd)]; }

// Works in two phases. For DQBUF, the picture and format are snapshotted under the lock and
// encoded outside it, and the result is then handed over under the lock again. Every call
// overwrites pendingFrame_, with an empty frame for requests other than DQBUF. Because state may
// change between the two locks, IoctlLocked checks the descriptor, streaming state and queue
// again.
int FakeUvcCamera::Ioctl(int fd, unsigned long request, void* arg) {
    std::vector<uint8_t> frame;
    if (request == VIDIOC_DQBUF) {
        // Encoding takes the codec library's own locks: never while holding the camera's.
        cv::Mat snapshot;
        uint32_t fourcc = 0, width = 0, height = 0;
        int quality = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (fds_.count(fd) == 0) {
                errno = EBADF;
                return -1;
            }
            const Node& node = NodeOf(fd);
            snapshot = picture.clone();
            fourcc = node.fourcc;
            width = node.width;
            height = node.height;
            quality = jpegQuality;
            // Only the encoded frame shrinks; the node's size, and so G_FMT, still report the full
            // size. A 320x240 YUYV node then delivers 38400 bytes instead of 153600.
            if (framesOfOtherSize && fds_.at(fd) == kFakeSensorNode) {
                width /= 2;
                height /= 2;
            }
        }
        frame = EncodeFrame(snapshot, fourcc, width, height, quality);
    }
    std::lock_guard<std::mutex> guard(lock_);
    // The frame is stored under the same lock that IoctlLocked runs in, so no other call's frame
    // can take its place before the copy.
    pendingFrame_ = std::move(frame);
    return IoctlLocked(fd, request, arg);
}

// Requires lock_ to be held. An unknown descriptor answers EBADF before an unplugged camera
// answers ENODEV.
int FakeUvcCamera::IoctlLocked(int fd, unsigned long request, void* arg) {
    auto fail = [](int error) {
        errno = error;
        return -1;
    };
    auto found = fds_.find(fd);
    if (found == fds_.end()) return fail(EBADF);
    if (unplugged_) return fail(ENODEV);
    const std::string& path = found->second;
    const bool metadata = path == "/dev/video1";
    const bool sensor = path == kFakeSensorNode;
    Node& node = nodes_[path];
    const std::vector<FakeFormat>& offered = FormatsOf(path);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        *cap = v4l2_capability{};
        CopyText(cap->driver, sizeof cap->driver, "uvcvideo");
        // The sensor and metadata nodes report the scenario's card and a shared bus; the companion
        // reports its own card and bus.
        CopyText(cap->card, sizeof cap->card, sensor || metadata ? card : "Integrated Camera: Integrated C");
        CopyText(cap->bus_info, sizeof cap->bus_info, sensor || metadata ? "usb-0000:00:14.0-2" : "usb-0000:00:14.0-5");
        cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
        cap->device_caps = metadata ? (V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING) : (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        if (d->index >= offered.size()) return fail(EINVAL);
        d->pixelformat = offered[d->index].fourcc;
        // Emulated formats are listed here, but S_FMT skips them and answers EINVAL.
        d->flags = offered[d->index].emulated ? V4L2_FMT_FLAG_EMULATED : 0;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* sz = static_cast<v4l2_frmsizeenum*>(arg);
        for (const FakeFormat& f : offered) {
            if (f.fourcc != sz->pixel_format) continue;
            if (sz->index >= f.sizes.size()) return fail(EINVAL);
            sz->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            sz->discrete.width = f.sizes[sz->index].first;
            sz->discrete.height = f.sizes[sz->index].second;
            return 0;
        }
        return fail(EINVAL);
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* iv = static_cast<v4l2_frmivalenum*>(arg);
        for (const FakeFormat& f : offered) {
            if (f.fourcc != iv->pixel_format) continue;
            // The size must be listed for that format, and every listed size offers the same
            // rates. With no rates, index 0 already answers EINVAL.
            const bool sized = std::find(f.sizes.begin(), f.sizes.end(), std::make_pair(iv->width, iv->height)) != f.sizes.end();
            if (!sized || iv->index >= f.rates.size()) return fail(EINVAL);
            iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            iv->discrete.numerator = 1;
            iv->discrete.denominator = f.rates[iv->index];
            return 0;
        }
        return fail(EINVAL);
    }
    case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        // Refused while the node streams or still holds buffers. REQBUFS with a count of 0 empties
        // them and makes S_FMT possible again.
        if (node.streaming || !node.buffers.empty()) return fail(EBUSY);
        for (const FakeFormat& format : offered) {
            // Only an exact fourcc and size match is taken; there is no nearest-size fallback.
            if (format.fourcc != f->fmt.pix.pixelformat || format.emulated) continue;
            for (const auto& size : format.sizes) {
                if (size.first == f->fmt.pix.width && size.second == f->fmt.pix.height) {
                    node.fourcc = format.fourcc;
                    node.width = size.first;
                    node.height = size.second;
                    const bool compressed = node.fourcc == V4L2_PIX_FMT_MJPEG || node.fourcc == V4L2_PIX_FMT_JPEG;
                    // sizeimage is width * height * 3 for every format, so 320x240 reports 230400.
                    f->fmt.pix.bytesperline = compressed ? 0 : node.width * (node.fourcc == V4L2_PIX_FMT_BGR24 ? 3 : 2);
                    f->fmt.pix.sizeimage = node.width * node.height * 3;
                    return 0;
                }
            }
        }
        return fail(EINVAL);
    }
    case VIDIOC_G_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        f->fmt.pix.pixelformat = node.fourcc;
        f->fmt.pix.width = node.width;
        f->fmt.pix.height = node.height;
        const bool compressed = node.fourcc == V4L2_PIX_FMT_MJPEG || node.fourcc == V4L2_PIX_FMT_JPEG;
        f->fmt.pix.bytesperline = compressed ? 0 : node.width * (node.fourcc == V4L2_PIX_FMT_BGR24 ? 3 : 2);
        return 0;
    }
    case VIDIOC_S_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        // Only the sensor's request is recorded, and its numerator is ignored.
        if (sensor) rateDenominator_ = p->parm.capture.timeperframe.denominator;
        // As a driver does: the nearest rate it can give, written back into the request.
        if (grantedRate != 0) {
            p->parm.capture.timeperframe.numerator = 1;
            p->parm.capture.timeperframe.denominator = grantedRate;
        }
        return 0;
    }
    case VIDIOC_G_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        p->parm.capture.timeperframe.numerator = 1;
        // Every node reports the granted rate if one is set, and otherwise the sensor's last
        // requested rate.
        p->parm.capture.timeperframe.denominator = grantedRate != 0 ? grantedRate : rateDenominator_;
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (node.streaming) return fail(EBUSY);
        // Room for any frame here; a large raw frame needs more than the others.
        const std::size_t size = std::max<std::size_t>(kPage * 64, FrameCost(V4L2_PIX_FMT_BGR24, node.width, node.height));
        // Buffers are sized from the node's current format, and the requested count is not written
        // back. A count of 0 frees them all and clears the queue.
        node.buffers.assign(r->count, std::vector<uint8_t>(size, 0));
        node.queued.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= node.buffers.size()) return fail(EINVAL);
        b->length = static_cast<uint32_t>(node.buffers[b->index].size());
        // The offsets are 4194304 bytes apart, matching the division in Mmap.
        b->m.offset = b->index * static_cast<uint32_t>(kPage * 1024);
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // queueError applies only while streaming, so the QBUF calls made before STREAMON still
        // succeed.
        if (sensor && node.streaming && queueError != 0) return fail(queueError);
        if (b->index >= node.buffers.size()) return fail(EINVAL);
        // As the kernel: a buffer the driver holds already cannot be queued again.
        if (std::find(node.queued.begin(), node.queued.end(), b->index) != node.queued.end()) return fail(EINVAL);
        node.queued.push_back(b->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // dequeueError applies whether or not the node streams.
        if (sensor && dequeueError != 0) return fail(dequeueError);
        if (!node.streaming || node.queued.empty()) return fail(EAGAIN);
        // Buffers come back in the order they were queued.
        const uint32_t index = node.queued.front();
        node.queued.pop_front();
        const std::vector<uint8_t>& bytes = pendingFrame_;
        // A frame longer than the buffer is truncated, and bytesused reports what was copied.
        const std::size_t length = std::min(bytes.size(), node.buffers[index].size());
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), node.buffers[index].begin());
        b->index = index;
        b->bytesused = static_cast<uint32_t>(length);
        b->flags = 0;
        return 0;
    }
    // A repeated STREAMON succeeds without a budget check. Example: with a budget of 614400 and
    // the sensor streaming 640x480 YUYV (614400), the companion at 1280x720 MJPEG (460800) answers
    // ENOSPC.
    case VIDIOC_STREAMON:
        ++node.streamOns;
        if (node.streaming) return 0;
        if (busBudget != 0 && BusLoad() + FrameCost(node.fourcc, node.width, node.height) > busBudget) {
            return fail(ENOSPC);
        }
        node.streaming = true;
        return 0;
    // Queued buffers are dropped but allocated ones are kept, so S_FMT still answers EBUSY until
    // REQBUFS is called with 0.
    case VIDIOC_STREAMOFF: node.streaming = false; node.queued.clear(); return 0;
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        auto c = controls.find(q->id);
        if (c == controls.end()) return fail(EINVAL);
        q->minimum = c->second.minimum;
        q->maximum = c->second.maximum;
        q->step = c->second.step;
        q->default_value = c->second.defaultValue;
        q->flags = 0;
        return 0;
    }
    case VIDIOC_QUERY_EXT_CTRL: {
        auto* q = static_cast<v4l2_query_ext_ctrl*>(arg);
        // With the NEXT flag, upper_bound walks the controls in ascending id order: id 0 gives the
        // smallest, and EINVAL past the last ends the enumeration.
        const bool next = (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
        const uint32_t id = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        auto c = next ? controls.upper_bound(id) : controls.find(id);
        if (c == controls.end()) return fail(EINVAL);
        *q = v4l2_query_ext_ctrl{};
        q->id = c->first;
        q->type = ControlType(c->first);
        q->minimum = c->second.minimum;
        q->maximum = c->second.maximum;
        q->step = static_cast<uint64_t>(c->second.step);
        q->default_value = c->second.defaultValue;
        q->elem_size = 4;
        q->elems = 1;
        return 0;
    }
    case VIDIOC_G_EXT_CTRLS: {
        auto* g = static_cast<v4l2_ext_controls*>(arg);
        // An unknown id fails the whole call, but the values before it are already filled in.
        for (uint32_t i = 0; i < g->count; ++i) {
            auto c = controls.find(g->controls[i].id);
            if (c == controls.end()) return fail(EINVAL);
            g->controls[i].value = c->second.value;
        }
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* g = static_cast<v4l2_control*>(arg);
        auto c = controls.find(g->id);
        if (c == controls.end()) return fail(EINVAL);
        g->value = c->second.value;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* s = static_cast<v4l2_control*>(arg);
        auto c = controls.find(s->id);
        if (c == controls.end()) return fail(EINVAL);
        // As UVC cameras do: no manual white balance while the automatic one is on.
        if (s->id == V4L2_CID_WHITE_BALANCE_TEMPERATURE) {
            auto mode = controls.find(V4L2_CID_AUTO_WHITE_BALANCE);
            if (mode != controls.end() && mode->second.value != 0) return fail(EBUSY);
        }
        // Out-of-range values are clamped rather than refused, and step is ignored; a gain of 150
        // becomes 100.
        c->second.value = std::clamp(s->value, c->second.minimum, c->second.maximum);
        return 0;
    }
    case UVCIOC_CTRL_QUERY: {
        auto* q = static_cast<uvc_xu_control_query*>(arg);
        // The unit is recorded before it is checked, so rejected units appear in LastXuUnits.
        xuUnits_.push_back(q->unit);
        if (q->unit != 4) return fail(ENOENT);
        auto x = extension.find(q->selector);
        if (x == extension.end()) return fail(ENOENT);
        switch (q->query) {
        case UVC_GET_LEN:
            // The length is returned little-endian: a length of 2 gives {2, 0}.
            if (q->size != 2) return fail(EINVAL);
            q->data[0] = static_cast<uint8_t>(x->second.length & 0xFF);
            q->data[1] = static_cast<uint8_t>(x->second.length >> 8);
            return 0;
        case UVC_GET_INFO:
            if (q->size != 1) return fail(EINVAL);
            q->data[0] = x->second.info;
            return 0;
        case UVC_GET_CUR:
            // GET_CUR and SET_CUR need the size to equal the control's length. Each SET_CUR is
            // logged with its selector and the new bytes.
            if (q->size != x->second.length) return fail(EINVAL);
            std::copy(x->second.value.begin(), x->second.value.end(), q->data);
            return 0;
        case UVC_SET_CUR:
            if (q->size != x->second.length) return fail(EINVAL);
            x->second.value.assign(q->data, q->data + q->size);
            extensionWrites_.emplace_back(q->selector, x->second.value);
            return 0;
        default: return fail(EINVAL);
        }
    }
    default: return fail(ENOTTY);
    }
}

// prot and flags are ignored. The pointer aims into the node's buffer vector and stays usable
// until REQBUFS reassigns it; a length shorter than the buffer is accepted.
void* FakeUvcCamera::Mmap(std::size_t length, int, int, int fd, off_t offset) {
    std::lock_guard<std::mutex> guard(lock_);
    if (fds_.count(fd) == 0) {
        errno = EBADF;
        return MAP_FAILED;
    }
    Node& node = NodeOf(fd);
    const std::size_t index = static_cast<std::size_t>(offset) / (kPage * 1024);
    if (index >= node.buffers.size() || length > node.buffers[index].size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return node.buffers[index].data();
}

// Does nothing, since the memory belongs to the node's buffers.
int FakeUvcCamera::Munmap(void*, std::size_t) { return 0; }

// Ignores the timeout and sleeps 500 µs on every call. A pollError fails the whole call as soon as
// the sensor's descriptor is reached. POLLNVAL entries count as ready.
int FakeUvcCamera::Poll(pollfd* fds, nfds_t count, int /*timeoutMs*/) {
    // About a frame a millisecond, so that tests see frames flow without waiting.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    std::lock_guard<std::mutex> guard(lock_);
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        auto found = fds_.find(fds[i].fd);
        if (found == fds_.end()) {
            fds[i].revents = POLLNVAL;
        } else if (found->second == kFakeSensorNode && pollError != 0) {
            errno = pollError;
            return -1;
        } else if (unplugged_) {
            fds[i].revents = POLLERR | POLLHUP;
        } else {
            const Node& node = nodes_[found->second];
            // This is the same condition under which DQBUF stops answering EAGAIN.
            if (node.streaming && !node.queued.empty()) fds[i].revents = POLLIN;
        }
        if (fds[i].revents != 0) ++ready;
    }
    return ready;
}

// The two sensor nodes are always listed, unplugged or not; the companion node only while it is
// present.
std::vector<std::string> FakeUvcCamera::ListVideoNodes() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> nodes = {"/dev/video0", "/dev/video1"};
    if (companion.present) nodes.push_back(kFakeCompanionNode);
    return nodes;
}

// Matches the exact key and leaves contents untouched when the key is missing.
bool FakeUvcCamera::ReadSysfs(const std::string& path, std::string& contents) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = sysfs.find(path);
    if (found == sysfs.end()) return false;
    contents = found->second;
    return true;
}

}  // namespace zp::test
