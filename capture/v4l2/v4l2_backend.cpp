/*
 * Implements the video capture backend on Linux V4L2, with every system call routed through
 * V4l2DeviceCalls. EnumerateDevices lists capture nodes, using an ioctl on an opened node or, when
 * opening is denied, sysfs alone. OpenDevice wraps an opened descriptor in a V4l2Device. A device
 * is used in order: an optional SetFormat, then PrepareStreaming to map buffers, then
 * StartStreaming, which runs a thread that dequeues, converts and requeues frames until
 * StopStreaming. The thread shares the format fields and mapped buffers with the caller side, and
 * reports its own unasked end through an event callback guarded by eventLock_.
 */
#include "capture/v4l2/v4l2_backend.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <opencv2/core/mat.hpp>

#include "capture/v4l2/exposure_units.h"
#include "capture/v4l2/frame_conversion.h"
#include "capture/v4l2/uvc_descriptors.h"
#include "capture/v4l2/v4l2_controls.h"

namespace zp {

namespace {

// The driver may grant a different number, so PrepareStreaming maps the count REQBUFS returns.
constexpr uint32_t kBufferCount = 4;
// Bounds how long the streaming thread takes to notice stop_, and so how long StopStreaming's join
// can wait between frames.
constexpr int kPollTimeoutMs = 20;

// Maps a zero errno to EIO, so a failed call whose errno was left unset still yields a nonzero
// code.
int32_t Errno() { return errno != 0 ? errno : EIO; }

// For example "/dev/video2" gives "video2"; a path without a slash is returned whole.
std::string NodeName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Strips only trailing newlines, spaces and carriage returns, which sysfs values end with.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Uppercases hex letters after trimming: "1a2b\n" becomes "1A2B".
std::string UpperHex4(const std::string& text) {
    std::string out = Trimmed(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// sysfs folder of the USB interface a video node belongs to, and of its device one level up.
std::string ClassFolder(const std::string& node) { return "/class/video4linux/" + NodeName(node); }
// For node video2 this is /class/video4linux/video2/device, and the USB device folder is that path
// followed by "/..".
std::string InterfaceFolder(const std::string& node) { return ClassFolder(node) + "/device"; }
std::string UsbDeviceFolder(const std::string& node) { return InterfaceFolder(node) + "/.."; }

// Both MJPEG and JPEG map to MJPG, so the driver's own code travels in FormatCapability for
// SetFormat to tell them apart.
PixelFormat FormatOf(uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_BGR24: return PixelFormat::RGB24;
    case V4L2_PIX_FMT_YUYV: return PixelFormat::YUY2;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return PixelFormat::MJPG;
    default: return PixelFormat::Other;
    }
}

// Owns fd from construction and closes it in the destructor. The format fields are set before
// streaming and only read by the streaming thread while it runs.
class V4l2Device final : public VideoDevice {
public:
    V4l2Device(V4l2DeviceCalls& calls, std::string node, int fd, std::chrono::milliseconds unusableLimit)
        : calls_(calls), node_(std::move(node)), fd_(fd), unusableLimit_(unusableLimit) {}

    ~V4l2Device() override {
        // The thread is stopped before unmapping, since it reads the mapped buffers. The buffers
        // are released before close, because freeing them needs the descriptor.
        StopStreaming();
        ReleaseBuffers();
        calls_.Close(fd_);
    }

    // Enumerates format indexes until EINVAL, which marks the end of the list. Any other error
    // returns at once, leaving out with the sizes gathered so far.
    int32_t ListFormats(std::vector<FormatCapability>& out) override {
        out.clear();
        for (uint32_t index = 0;; ++index) {
            v4l2_fmtdesc description{};
            description.index = index;
            description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (calls_.Ioctl(fd_, VIDIOC_ENUM_FMT, &description) != 0) {
                if (errno == EINVAL) break;
                return Errno();
            }
            if ((description.flags & V4L2_FMT_FLAG_EMULATED) != 0) {
                continue;  // only what the camera captures itself
            }
            AddSizes(description.pixelformat, out);
        }
        return kBackendOk;
    }

    int32_t SetFormat(const FormatCapability& format, int32_t framesPerSecond) override {
        // The listed code tells JPEG from MJPEG; a camera that lists one is asked for that one.
        const uint32_t fourcc = format.code != 0 && FormatOf(format.code) == format.format ? format.code
                                                                                          : FourccOf(format.format);
        if (fourcc == 0) return EINVAL;
        v4l2_format request{};
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.fmt.pix.width = static_cast<uint32_t>(format.width);
        request.fmt.pix.height = static_cast<uint32_t>(format.height);
        request.fmt.pix.pixelformat = fourcc;
        request.fmt.pix.field = V4L2_FIELD_NONE;
        // S_FMT may adjust the request. Any difference in code or size is refused before the
        // stored format changes, so a failed call keeps the earlier fourcc_, width_ and height_.
        if (calls_.Ioctl(fd_, VIDIOC_S_FMT, &request) != 0) return Errno();
        if (request.fmt.pix.pixelformat != fourcc || static_cast<int32_t>(request.fmt.pix.width) != format.width ||
            static_cast<int32_t>(request.fmt.pix.height) != format.height) {
            return EINVAL;  // the driver chose something else
        }
        fourcc_ = fourcc;
        width_ = format.width;
        height_ = format.height;
        // Rows can be padded beyond width times bytes per pixel; the conversion in Stream uses
        // this stride.
        bytesPerLine_ = request.fmt.pix.bytesperline;
        if (framesPerSecond <= 0) return kBackendOk;
        // A refused rate leaves the camera's own.
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parameters.parm.capture.timeperframe.numerator = 1;
        parameters.parm.capture.timeperframe.denominator = static_cast<uint32_t>(framesPerSecond);
        // The result is ignored; GrantedFrameRate reads back what the driver kept.
        calls_.Ioctl(fd_, VIDIOC_S_PARM, &parameters);
        return kBackendOk;
    }

    int32_t GrantedFrameRate() override {
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (calls_.Ioctl(fd_, VIDIOC_G_PARM, &parameters) != 0) return 0;
        const v4l2_fract& interval = parameters.parm.capture.timeperframe;
        if (interval.numerator == 0 || interval.denominator == 0) return 0;
        // Rounds the inverse of the interval: 1001/30000 gives (30000 + 500) / 1001 = 30.
        return static_cast<int32_t>((interval.denominator + interval.numerator / 2) / interval.numerator);
    }

    int32_t PrepareStreaming(DeliveredFormat& delivered) override {
        // Remapping while the thread reads the buffers would pull them from under it, so a running
        // stream is refused.
        if (streaming_) return EBUSY;
        if (fourcc_ == 0) {
            // No format chosen: stream whatever the camera is set to.
            const int32_t current = ReadCurrentFormat();
            if (current != kBackendOk) return current;
        }
        // Drops buffers from an earlier PrepareStreaming, so a repeated call remaps them for the
        // current format instead of adding to them.
        ReleaseBuffers();
        v4l2_requestbuffers request{};
        request.count = kBufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (calls_.Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0) return Errno();
        // A driver may accept REQBUFS yet grant no buffers; streaming needs at least one.
        if (request.count == 0) return ENOMEM;
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.index = i;
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (calls_.Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) {
                const int32_t error = Errno();
                // Unmaps every buffer mapped so far and frees the driver's buffers, so a failed
                // prepare leaves buffers_ empty.
                ReleaseBuffers();
                return error;
            }
            void* address = calls_.Mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
            if (address == MAP_FAILED) {
                const int32_t error = Errno();
                ReleaseBuffers();
                return error;
            }
            buffers_.push_back(Mapped{address, buffer.length});
        }
        delivered = DeliveredFormat{width_, height_};
        return kBackendOk;
    }

    int32_t StartStreaming(FrameCallback onFrame) override {
        if (streaming_) return kBackendOk;
        // PrepareStreaming must come first; without mapped buffers there is nothing to queue.
        if (buffers_.empty()) return EINVAL;
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (uint32_t i = 0; i < buffers_.size(); ++i) {
            if (!Queue(i)) {
                const int32_t error = Errno();
                // STREAMOFF returns any buffers already queued, so they can be queued again on
                // retry.
                calls_.Ioctl(fd_, VIDIOC_STREAMOFF, &type);
                return error;
            }
        }
        if (calls_.Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
            const int32_t error = Errno();
            // STREAMOFF takes the queued buffers back, so that a later start can queue them again.
            calls_.Ioctl(fd_, VIDIOC_STREAMOFF, &type);
            return error;
        }
        // Both flags are reset before the thread exists. A stop_ left true by the previous
        // StopStreaming would otherwise end the new thread at once, and a stale endReported_ would
        // silence its end report.
        stop_ = false;
        endReported_ = false;
        streaming_ = true;
        // The callback is moved into the thread, which owns it until it returns.
        thread_ = std::thread([this, onFrame = std::move(onFrame)] { Stream(onFrame); });
        return kBackendOk;
    }

    int32_t StopStreaming() override {
        if (!streaming_) return kBackendOk;
        // The thread checks stop_ after each poll, so the join waits at most about one poll
        // timeout plus one frame. The thread may already have ended by itself through EndUnasked;
        // streaming_ stays true then, so this still joins it and turns streaming off.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        streaming_ = false;
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (calls_.Ioctl(fd_, VIDIOC_STREAMOFF, &type) != 0) {
            const int32_t error = Errno();
            // A camera that is gone has stopped by itself.
            return error == ENODEV ? kBackendOk : error;
        }
        return kBackendOk;
    }

    void SetEventCallback(DeviceEventCallback onEvent) override {
        // The streaming thread calls onEvent_ under the same lock in EndUnasked, so it is never
        // replaced mid-call.
        std::lock_guard<std::mutex> guard(eventLock_);
        onEvent_ = std::move(onEvent);
    }

    bool QueryControl(ControlId id, ControlRange& range) override {
        // Controls without a V4L2 mapping are reported as absent rather than as errors.
        const auto mapping = MappingOf(id);
        if (!mapping) return false;
        v4l2_queryctrl query{};
        query.id = mapping->cid;
        if (calls_.Ioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED) != 0) {
            return false;
        }
        if (id == ControlId::Exposure) {
            // Exposure limits and default are converted out of the driver's units by the
            // exposure_units helpers. Automatic exposure counts as possible when the mode control
            // exists and is enabled.
            range.minimum = ExposureMinimumFromV4l2(query.minimum);
            range.maximum = ExposureMaximumFromV4l2(query.maximum);
            range.step = 1;
            range.defaultValue = ExposureFromV4l2(query.default_value);
            range.autoCapable = HasControl(V4L2_CID_EXPOSURE_AUTO);
        } else if (id == ControlId::ExposureMode) {
            // The driver's exposure menu is shown as a 0/1 switch: 1 when its default is either
            // automatic mode.
            range = ControlRange{0, 1, 1, IsAutoExposure(query.default_value) ? 1 : 0, true};
        } else {
            range.minimum = query.minimum;
            range.maximum = query.maximum;
            range.step = query.step;
            range.defaultValue = query.default_value;
            // autoCapable needs a mapped automatic control that the driver also lists as enabled.
            range.autoCapable = mapping->autoCid != 0 && HasControl(mapping->autoCid);
        }
        return true;
    }

    bool GetControl(ControlId id, int32_t& value) override {
        const auto mapping = MappingOf(id);
        if (!mapping) return false;
        v4l2_control control{};
        control.id = mapping->cid;
        if (calls_.Ioctl(fd_, VIDIOC_G_CTRL, &control) != 0) return false;
        if (id == ControlId::Exposure) {
            value = ExposureFromV4l2(control.value);
        } else if (id == ControlId::ExposureMode) {
            // Either automatic menu value reads as 1 and every other value as 0, matching what
            // QueryControl advertises.
            value = IsAutoExposure(control.value) ? 1 : 0;
        } else {
            value = control.value;
        }
        return true;
    }

    bool SetControl(ControlId id, int32_t value) override {
        const auto mapping = MappingOf(id);
        if (!mapping) return false;
        if (id == ControlId::ExposureMode) {
            // Off selects the manual menu entry. On tries aperture priority first and falls back
            // to full automatic when the driver refuses it.
            if (value == 0) return SetRaw(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
            // UVC cameras offer aperture priority as their automatic mode; others the full one.
            return SetRaw(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY) ||
                   SetRaw(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO);
        }
        if (mapping->autoCid != 0) {
            // Its result is ignored, so a camera without the automatic control still gets the
            // manual value written.
            SetRaw(mapping->autoCid, 0);  // a manual value needs the automatic mode off
        }
        return SetRaw(mapping->cid, id == ControlId::Exposure ? ExposureToV4l2(value) : value);
    }

    bool ReadAllControls(std::vector<RawControl>& out) override {
        out.clear();
        // Walks every control the driver lists, not only the mapped ones. Its return value says
        // whether any control was listed at all, even if none could be read.
        if (fd_ < 0) return false;
        // Plain values first, the switches and menus (the automatic modes among them) after
        // them: written back in this order, no manual value meets its automatic mode on.
        std::vector<RawControl> modes;
        v4l2_query_ext_ctrl query{};
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        bool listed = false;
        while (calls_.Ioctl(fd_, VIDIOC_QUERY_EXT_CTRL, &query) == 0) {
            listed = true;
            const uint32_t id = query.id;
            // Controls that KeptAsFound rejects are left out of the snapshot.
            if (KeptAsFound(query)) {
                v4l2_ext_control control{};
                control.id = id;
                v4l2_ext_controls controls{};
                controls.which = V4L2_CTRL_WHICH_CUR_VAL;
                controls.count = 1;
                controls.controls = &control;
                if (calls_.Ioctl(fd_, VIDIOC_G_EXT_CTRLS, &controls) == 0) {
                    (query.type == V4L2_CTRL_TYPE_INTEGER ? out : modes).push_back(RawControl{id, control.value});
                }
            }
            // The driver fills the whole query, so it is cleared. Adding V4L2_CTRL_FLAG_NEXT_CTRL
            // to the last id asks for the control that follows it.
            query = v4l2_query_ext_ctrl{};
            query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
        }
        out.insert(out.end(), modes.begin(), modes.end());
        return listed;
    }

    void WriteControls(const std::vector<RawControl>& values) override {
        if (fd_ < 0) return;
        std::vector<RawControl> refused;
        for (const RawControl& c : values) {
            // Values refused on the first pass get one more try after all the others. For example,
            // a manual exposure refused while automatic exposure was still on succeeds once the
            // mode written after it has switched automatic off.
            if (!SetRaw(c.id, static_cast<int32_t>(c.value))) refused.push_back(c);
        }
        for (const RawControl& c : refused) SetRaw(c.id, static_cast<int32_t>(c.value));
    }

    int32_t OpenControlChannel() override {
        if (fd_ < 0) return kControlChannelNoHandle;
        std::string descriptors;
        unitId_.reset();
        // The descriptors file belongs to the USB device, one level above the video interface. A
        // failed read, or no matching unit, still opens the channel with unitId_ empty, so every
        // extension query then fails in XuQuery.
        if (calls_.ReadSysfs(UsbDeviceFolder(node_) + "/descriptors", descriptors)) {
            unitId_ = FindExtensionUnit(descriptors, SensorExtensionGuid());
        }
        channelOpen_ = true;
        return kControlChannelOk;
    }

    void CloseControlChannel() override {
        channelOpen_ = false;
        unitId_.reset();
    }

    bool GetExtensionControl(uint8_t selector, int32_t& value, uint32_t& capabilities) override {
        uint16_t length = 0;
        uint8_t info = 0;
        // GET_LEN gives the control's size in bytes and GET_INFO its capability bits, which are
        // returned as they are.
        if (!ExtensionLength(selector, length) || !XuQuery(selector, UVC_GET_INFO, &info, 1)) return false;
        std::vector<uint8_t> data(length, 0);
        if (!XuQuery(selector, UVC_GET_CUR, data.data(), length)) return false;
        uint32_t raw = 0;
        // Only the first four bytes count, little-endian: a 2-byte control holding 0x34 0x12 reads
        // 0x1234 = 4660.
        for (std::size_t i = 0; i < data.size() && i < 4; ++i) raw |= static_cast<uint32_t>(data[i]) << (8 * i);
        value = static_cast<int32_t>(raw);
        capabilities = info;
        return true;
    }

    bool SetExtensionControl(uint8_t selector, int32_t value) override {
        uint16_t length = 0;
        if (!ExtensionLength(selector, length)) return false;
        std::vector<uint8_t> data(length, 0);
        const auto raw = static_cast<uint32_t>(value);
        // Writes value little-endian into the first four bytes and zeroes the rest. A shorter
        // control keeps only the low bytes: length 1 and value 300 (0x12C) sends 0x2C.
        for (std::size_t i = 0; i < data.size() && i < 4; ++i) data[i] = static_cast<uint8_t>(raw >> (8 * i));
        return XuQuery(selector, UVC_SET_CUR, data.data(), length);
    }

private:
    // One mmap'ed driver buffer, kept so ReleaseBuffers can unmap it with its length.
    struct Mapped {
        void* address;
        std::size_t length;
    };

    static uint32_t FourccOf(PixelFormat format) {
        switch (format) {
        case PixelFormat::RGB24: return V4L2_PIX_FMT_BGR24;
        case PixelFormat::YUY2: return V4L2_PIX_FMT_YUYV;
        case PixelFormat::MJPG: return V4L2_PIX_FMT_MJPEG;
        case PixelFormat::Other: return 0;
        }
        return 0;
    }

    static bool IsAutoExposure(int32_t mode) {
        return mode == V4L2_EXPOSURE_AUTO || mode == V4L2_EXPOSURE_APERTURE_PRIORITY;
    }

    void AddSizes(uint32_t fourcc, std::vector<FormatCapability>& out) {
        const PixelFormat format = FormatOf(fourcc);
        for (uint32_t index = 0;; ++index) {
            v4l2_frmsizeenum size{};
            size.index = index;
            size.pixel_format = fourcc;
            if (calls_.Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
            // Discrete sizes are each listed and the enumeration continues.
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                out.push_back({format, static_cast<int32_t>(size.discrete.width), static_cast<int32_t>(size.discrete.height),
                               fourcc, FastestRate(fourcc, size.discrete.width, size.discrete.height)});
                continue;
            }
            // A size range: offer the standard sensor size where it fits, then the largest.
            const auto& s = size.stepwise;
            // A zero step would make the modulo below divide by zero, so it counts as 1.
            const uint32_t stepW = s.step_width == 0 ? 1 : s.step_width;
            const uint32_t stepH = s.step_height == 0 ? 1 : s.step_height;
            // 320x240 is offered only where the range reaches it in whole steps. For example, min
            // width 160 with step 16 passes because (320 - 160) % 16 = 0.
            if (320 >= s.min_width && 320 <= s.max_width && (320 - s.min_width) % stepW == 0 && 240 >= s.min_height &&
                240 <= s.max_height && (240 - s.min_height) % stepH == 0) {
                out.push_back({format, 320, 240, fourcc, FastestRate(fourcc, 320, 240)});
            }
            out.push_back({format, static_cast<int32_t>(s.max_width), static_cast<int32_t>(s.max_height), fourcc,
                           FastestRate(fourcc, s.max_width, s.max_height)});
            // A range is reported once at index 0, so there is no further index to ask for.
            break;
        }
    }

    // The shortest frame interval the driver lists for one format and size, as whole frames a
    // second (rounded, so 1/30.0003 s reads 30); 0 when it lists none.
    int32_t FastestRate(uint32_t fourcc, uint32_t width, uint32_t height) {
        // Kept as a rate rather than an interval, so the largest value wins. Discrete intervals
        // 1/15 and 1/30 give 30.
        double fastest = 0.0;
        const auto consider = [&fastest](const v4l2_fract& interval) {
            if (interval.numerator == 0 || interval.denominator == 0) return;
            fastest = std::max(fastest, static_cast<double>(interval.denominator) / interval.numerator);
        };
        for (uint32_t index = 0;; ++index) {
            v4l2_frmivalenum interval{};
            interval.index = index;
            interval.pixel_format = fourcc;
            interval.width = width;
            interval.height = height;
            if (calls_.Ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) break;
            if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                consider(interval.discrete);
                continue;
            }
            consider(interval.stepwise.min);  // a range: its shortest interval
            break;
        }
        // Adding 0.5 before the cast rounds to the nearest whole rate. With no interval found,
        // fastest stays 0.
        return static_cast<int32_t>(fastest + 0.5);
    }

    // Adopts whatever format the driver currently has, so that streaming without SetFormat still
    // knows the code, size and stride.
    int32_t ReadCurrentFormat() {
        v4l2_format current{};
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (calls_.Ioctl(fd_, VIDIOC_G_FMT, &current) != 0) return Errno();
        fourcc_ = current.fmt.pix.pixelformat;
        width_ = static_cast<int32_t>(current.fmt.pix.width);
        height_ = static_cast<int32_t>(current.fmt.pix.height);
        bytesPerLine_ = current.fmt.pix.bytesperline;
        return kBackendOk;
    }

    bool HasControl(uint32_t cid) {
        v4l2_queryctrl query{};
        query.id = cid;
        // A control the driver lists but marks disabled counts as absent.
        return calls_.Ioctl(fd_, VIDIOC_QUERYCTRL, &query) == 0 && (query.flags & V4L2_CTRL_FLAG_DISABLED) == 0;
    }

    bool SetRaw(uint32_t cid, int32_t value) {
        v4l2_control control{};
        control.id = cid;
        control.value = value;
        return calls_.Ioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
    }

    bool XuQuery(uint8_t selector, uint8_t query, uint8_t* data, uint16_t size) {
        // Without an open channel and a found unit, it fails without calling the driver.
        if (!channelOpen_ || !unitId_) return false;
        uvc_xu_control_query request{};
        request.unit = *unitId_;
        request.selector = selector;
        request.query = query;
        request.size = size;
        request.data = data;
        return calls_.Ioctl(fd_, UVCIOC_CTRL_QUERY, &request) == 0;
    }

    bool ExtensionLength(uint8_t selector, uint16_t& length) {
        uint8_t bytes[2] = {0, 0};
        if (!XuQuery(selector, UVC_GET_LEN, bytes, 2)) return false;
        // GET_LEN answers two little-endian bytes. A length of 0 counts as failure, so callers
        // never query with an empty buffer.
        length = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        return length > 0;
    }

    bool Queue(uint32_t index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        // Hands the buffer back to the driver to fill; a buffer never requeued is lost to capture
        // until streaming restarts.
        return calls_.Ioctl(fd_, VIDIOC_QBUF, &buffer) == 0;
    }

    void ReleaseBuffers() {
        // Unmaps first, then REQBUFS with count 0 frees the driver's buffers. That request is sent
        // only when something was mapped.
        for (const Mapped& mapped : buffers_) calls_.Munmap(mapped.address, mapped.length);
        if (!buffers_.empty()) {
            v4l2_requestbuffers request{};
            request.count = 0;
            request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            request.memory = V4L2_MEMORY_MMAP;
            calls_.Ioctl(fd_, VIDIOC_REQBUFS, &request);
        }
        buffers_.clear();
    }

    void Stream(const FrameCallback& onFrame) {
        cv::Mat frame;
        // Frames keep arriving but none can be used: a substituted format, MJPEG frames of
        // another size, corrupt buffers. Reported once they have lasted the limit.
        bool unusableRun = false;
        std::chrono::steady_clock::time_point unusableSince{};
        // The poll timeout wakes the loop regularly to check stop_, even when no frame arrives.
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            const int ready = calls_.Poll(&waiting, 1, kPollTimeoutMs);
            if (ready < 0) {
                // An interrupted poll is retried; any other poll failure ends capture unasked.
                if (errno == EINTR) continue;
                return EndUnasked(Errno());
            }
            if (ready == 0) continue;
            // Error or hangup without readable data means the device can give no more frames.
            if ((waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (waiting.revents & POLLIN) == 0) {
                return EndUnasked(EIO);
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (calls_.Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
                // The descriptor is non-blocking, so EAGAIN just means no buffer is ready yet.
                if (errno == EAGAIN || errno == EINTR) continue;
                return EndUnasked(Errno());
            }
            // The length handed to conversion is clipped to the mapping, so a bytesused larger
            // than the buffer is never read past its end.
            const bool usable = buffer.index < buffers_.size() && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0 &&
                                ConvertToBottomUpBgr(fourcc_, static_cast<const uint8_t*>(buffers_[buffer.index].address),
                                                     std::min<std::size_t>(buffer.bytesused, buffers_[buffer.index].length),
                                                     width_, height_, bytesPerLine_, frame);
            if (usable) {
                unusableRun = false;
                // Delivers the converted bottom-up BGR image as one contiguous byte span.
                onFrame(frame.data, frame.total() * frame.elemSize());
            } else {
                // The run's clock starts at its first unusable frame, and any usable frame resets
                // it. With a 2000 ms limit, unusable frames lasting from t = 0 to t = 2000 ms end
                // capture with EBADMSG.
                const auto now = std::chrono::steady_clock::now();
                if (!unusableRun) {
                    unusableRun = true;
                    unusableSince = now;
                }
                if (now - unusableSince >= unusableLimit_) return EndUnasked(EBADMSG);
            }
            // Each dequeued buffer is requeued whether or not its frame was usable; otherwise the
            // few buffers would soon all be held back.
            if (buffer.index < buffers_.size() && !Queue(buffer.index)) return EndUnasked(Errno());
        }
    }

    // The streaming thread ends without having been asked to: a camera that is gone is a
    // removal, anything else an aborted capture. Reported once either way.
    void EndUnasked(int32_t error) {
        // When the error itself is not ENODEV, a QUERYCAP that fails with ENODEV still reveals
        // that the device has been removed.
        const int32_t reason = error;
        v4l2_capability capability{};
        const bool gone = reason == ENODEV || (calls_.Ioctl(fd_, VIDIOC_QUERYCAP, &capability) != 0 && errno == ENODEV);
        std::lock_guard<std::mutex> guard(eventLock_);
        // endReported_ is checked and set under eventLock_, so at most one event goes out per
        // streaming run. It is set even with no callback registered.
        if (endReported_) return;
        endReported_ = true;
        if (!onEvent_) return;
        if (gone) {
            onEvent_(DeviceEvent{kEventDeviceLost, this, 0});
        } else {
            std::fprintf(stderr, "zorvanepen: capture from %s stopped: %s\n", node_.c_str(), std::strerror(reason));
            onEvent_(DeviceEvent{kEventCaptureAborted, this, reason});
        }
    }

    V4l2DeviceCalls& calls_;
    std::string node_;
    int fd_;
    // fourcc_ stays 0 until SetFormat or ReadCurrentFormat sets it; PrepareStreaming uses that 0
    // to decide to read the current format.
    uint32_t fourcc_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t bytesPerLine_ = 0;
    std::vector<Mapped> buffers_;
    std::thread thread_;
    // Written by the caller's thread and read by the streaming thread, hence atomic.
    std::atomic<bool> stop_{false};
    bool streaming_ = false;
    std::chrono::milliseconds unusableLimit_;
    std::mutex eventLock_;
    DeviceEventCallback onEvent_;
    // Guarded by eventLock_ everywhere but StartStreaming, which resets it before the thread
    // starts.
    bool endReported_ = false;
    bool channelOpen_ = false;
    // Empty until OpenControlChannel finds the extension unit, and cleared again by
    // CloseControlChannel.
    std::optional<uint8_t> unitId_;
};

}  // namespace

V4l2Backend::V4l2Backend(V4l2DeviceCalls& calls, std::chrono::milliseconds unusableFrameLimit)
    : calls_(calls), unusableFrameLimit_(unusableFrameLimit) {}

int32_t V4l2Backend::EnumerateDevices(std::vector<VideoDeviceInfo>& out) {
    out.clear();
    for (const std::string& node : calls_.ListVideoNodes()) {
        VideoDeviceInfo info;
        info.path = node;
        // Opened only long enough to query capabilities; the descriptor is closed again at once.
        const int fd = calls_.Open(node, O_RDWR | O_NONBLOCK);
        if (fd < 0) {
            // A node the user may not open is still the camera it belongs to; sysfs tells its
            // ids and name without opening it. Only the camera's first node is listed so.
            const int32_t error = Errno();
            std::string index;
            // Only permission failures are listed. A node whose sysfs index reads as anything but
            // "0" is skipped; an unreadable index still lets the node be listed. For example,
            // video1 with index 1 is dropped while video0 with index 0 is listed with its
            // openError.
            if ((error != EACCES && error != EPERM) ||
                (calls_.ReadSysfs(ClassFolder(node) + "/index", index) && Trimmed(index) != "0")) {
                continue;
            }
            std::string name;
            calls_.ReadSysfs(ClassFolder(node) + "/name", name);
            info.friendlyName = Trimmed(name);
            info.openError = error;
            info.displayName = "v4l2:" + UsbIds(node) + ":" + node;
            // No bus info is available without opening, so without a serial number this unit id
            // stays empty.
            info.unitId = UnitId(node, {});
            calls_.ReadSysfs(UsbDeviceFolder(node) + "/product", info.productName);
            info.productName = Trimmed(info.productName);
            out.push_back(std::move(info));
            continue;
        }
        v4l2_capability capability{};
        const bool queried = calls_.Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
        calls_.Close(fd);
        if (!queried) continue;
        // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone rather than the
        // whole device.
        const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
                                                                                     : capability.capabilities;
        // Metadata and output nodes of the same camera are not capture devices.
        if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0) continue;

        // card and bus_info are fixed-size arrays that need not end in a NUL, so strnlen bounds
        // the copy.
        info.friendlyName.assign(reinterpret_cast<const char*>(capability.card),
                                 strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
        const std::string busInfo(reinterpret_cast<const char*>(capability.bus_info),
                                  strnlen(reinterpret_cast<const char*>(capability.bus_info), sizeof capability.bus_info));
        // The card name is the product cut short and joined with the function's name; the
        // product string is kept whole for the name comparison.
        if (calls_.ReadSysfs(UsbDeviceFolder(node) + "/product", info.productName)) {
            info.productName = Trimmed(info.productName);
        }
        info.displayName = "v4l2:" + UsbIds(node) + busInfo + ":" + node;
        info.unitId = UnitId(node, busInfo);
        out.push_back(std::move(info));
    }
    return kBackendOk;
}

std::string V4l2Backend::UnitId(const std::string& node, const std::string& busInfo) {
    // The serial number goes with the camera to any port; a camera without one is known by the
    // port it is plugged into, which the driver's bus info names ("usb-0000:00:14.0-1.2").
    std::string serial;
    // A serial that is blank after trimming counts as absent, and the port is used instead.
    if (calls_.ReadSysfs(UsbDeviceFolder(node) + "/serial", serial) && !Trimmed(serial).empty()) {
        return "serial:" + Trimmed(serial);
    }
    // With neither a serial nor bus info the id is empty.
    return busInfo.empty() ? std::string() : "port:" + busInfo;
}

std::string V4l2Backend::UsbIds(const std::string& node) {
    std::string vendor;
    std::string product;
    // Both ids are required; without either, no ids part is produced.
    if (!calls_.ReadSysfs(UsbDeviceFolder(node) + "/idVendor", vendor) ||
        !calls_.ReadSysfs(UsbDeviceFolder(node) + "/idProduct", product)) {
        return {};
    }
    // Vendor 1a2b and product 3c4d with interface 00 give "USB\VID_1A2B&PID_3C4D&MI_00\". The
    // interface part is left out when it cannot be read.
    std::string usbIds = "USB\\VID_" + UpperHex4(vendor) + "&PID_" + UpperHex4(product);
    std::string interfaceNumber;
    if (calls_.ReadSysfs(InterfaceFolder(node) + "/bInterfaceNumber", interfaceNumber)) {
        usbIds += "&MI_" + Trimmed(interfaceNumber);
    }
    return usbIds + "\\";
}

std::unique_ptr<VideoDevice> V4l2Backend::OpenDevice(const VideoDeviceInfo& info, int32_t& result) {
    // O_NONBLOCK matters later: Stream relies on DQBUF returning EAGAIN instead of blocking.
    const int fd = calls_.Open(info.path, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        result = Errno();
        return nullptr;
    }
    result = kBackendOk;
    // The device takes ownership of fd and closes it when destroyed.
    return std::make_unique<V4l2Device>(calls_, info.path, fd, unusableFrameLimit_);
}

}  // namespace zp
