// The platform edge of the capture layer: what SensorCapture needs from a camera stack.
// The V4L2 backend (capture/v4l2/) drives real cameras; the simulator and the tests bring
// their own. Every call is made from the main thread except where a comment says otherwise.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zp {

// Result codes of backend calls: 0 is success; anything else is the platform's error number
// (errno on Linux) and becomes the "last result" at the start of the capture error text.
inline constexpr int32_t kBackendOk = 0;
// Streaming could not start because the bus has no bandwidth left for it (another camera on
// the same controller takes it).
inline constexpr int32_t kBackendNoBandwidth = ENOSPC;

// One video capture device as the enumeration reports it.
struct VideoDeviceInfo {
    VideoDeviceInfo() = default;
    VideoDeviceInfo(std::string display, std::string friendly, std::string devicePath)
        : displayName(std::move(display)), friendlyName(std::move(friendly)), path(std::move(devicePath)) {}

    std::string displayName;   // unique name carrying the USB ids as "VID_xxxx&PID_yyyy"
    std::string friendlyName;  // the name the device reports for people (V4L2: the card name)
    std::string path;          // backend's own address of the device, e.g. "/dev/video0"
    std::string productName;   // the USB product string, when the bus reports one
    // Tells two cameras of the same model apart: "serial:<the USB serial number>", or for a
    // camera without one "port:<the USB port path>"; empty when the backend cannot tell.
    std::string unitId;
    // Nonzero: the device is there but cannot be opened (the platform's error number, for
    // example EACCES when the user may not use video devices).
    int32_t openError = 0;
};

enum class PixelFormat : int32_t {
    Other = 0,
    RGB24 = 1,  // 3 bytes a pixel, blue first
    YUY2 = 2,   // V4L2 "YUYV"
    MJPG = 3,
};

// One capture capability: a pixel format at one discrete frame size, in the device's order.
struct FormatCapability {
    FormatCapability() = default;
    FormatCapability(PixelFormat f, int32_t w, int32_t h, uint32_t backendCode = 0, int32_t fastestRate = 0)
        : format(f), width(w), height(h), code(backendCode), maxFramesPerSecond(fastestRate) {}

    PixelFormat format = PixelFormat::Other;
    int32_t width = 0;
    int32_t height = 0;
    // The backend's own code of the format as the device listed it (V4L2: the fourcc, which
    // tells JPEG from MJPEG); 0 when the backend has none.
    uint32_t code = 0;
    // The fastest frame rate the device offers at this format and size, whole frames a second;
    // 0 when the device does not tell.
    int32_t maxFramesPerSecond = 0;
};

// Delivered frames are always BGR24 and bottom-up (the first row in memory is the bottom row
// of the picture), rows of width * 3 bytes with no padding.
struct DeliveredFormat {
    int32_t width = 0;
    int32_t height = 0;
};

// Image properties, camera controls and the exposure mode, addressed alike.
enum class ControlId : int32_t {
    Brightness,
    Contrast,
    Hue,
    Saturation,
    Sharpness,
    Gamma,
    ColorEnable,
    WhiteBalance,
    BacklightCompensation,
    Gain,
    PowerLineFrequency,  // 0 off, 1 50 Hz, 2 60 Hz
    ExposureMode,        // 0 manual, 1 auto
    Exposure,            // log2 of the exposure time in seconds (-5 is 1/32 s)
    Pan,
    Tilt,
    Roll,
    Zoom,
    Iris,
    Focus,
};

struct ControlRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    int32_t defaultValue = 0;
    bool autoCapable = false;  // the device also offers an automatic mode for it
};

// An event from a device for the graph notification; the codes follow the capture graph's
// event numbers so that the removal test reads the same on every platform.
inline constexpr int32_t kEventDeviceLost = 0x1F;
// Streaming ended without being asked to (an error of the device or frames that cannot be
// used); the application treats it like the sensor's removal.
inline constexpr int32_t kEventCaptureAborted = 0x03;
struct DeviceEvent {
    int32_t code = 0;
    const void* source = nullptr;  // the VideoDevice the event is about
    int32_t param2 = 0;            // kEventDeviceLost: 0 removed, 1 arrived again;
                                   // kEventCaptureAborted: the error number
};

// One control of a device in the device's own numbering and unit (V4L2: the control id and its
// value), automatic modes included: what a camera's settings were when the program found it.
struct RawControl {
    uint32_t id = 0;
    int64_t value = 0;
    bool operator==(const RawControl&) const = default;
};

// Called on the backend's streaming thread with one complete BGR24 bottom-up frame; the bytes
// are valid only during the call.
using FrameCallback = std::function<void(uint8_t* bytes, std::size_t length)>;
// Called on any thread; must not call back into the device.
using DeviceEventCallback = std::function<void(const DeviceEvent&)>;

// An opened capture device.
class VideoDevice {
public:
    virtual ~VideoDevice() = default;

    // Capabilities in the device's own order; RGB24 is reported only by a device that
    // captures it natively.
    virtual int32_t ListFormats(std::vector<FormatCapability>& out) = 0;
    // Selects a capture format and asks for the given frame rate (0: the device's own rate).
    // A refused rate is not an error; a refused format is.
    virtual int32_t SetFormat(const FormatCapability& format, int32_t framesPerSecond) = 0;
    // The frame rate the device runs at after SetFormat, as it answers when asked (whole frames
    // a second); 0 when it does not tell.
    virtual int32_t GrantedFrameRate() { return 0; }
    // Allocates the buffers and the conversion to BGR24 and tells the size frames will have.
    virtual int32_t PrepareStreaming(DeliveredFormat& delivered) = 0;
    // Starts the streaming thread, which calls onFrame for every frame until StopStreaming.
    // A thread that ends on its own reports kEventDeviceLost or kEventCaptureAborted once.
    // A failed start leaves the device ready for another start.
    virtual int32_t StartStreaming(FrameCallback onFrame) = 0;
    // Stops streaming. When it returns, no call of onFrame is running or will follow, whatever
    // the result. Safe to call when not streaming.
    virtual int32_t StopStreaming() = 0;
    // Events (removal above all) go here; a removal is reported exactly once. nullptr stops
    // the reports; when this returns, no call of the old callback is running.
    virtual void SetEventCallback(DeviceEventCallback onEvent) = 0;

    // Controls. QueryControl fails when the device lacks the control. Exposure values, ranges
    // and defaults are in log2 seconds whatever the device's own unit.
    virtual bool QueryControl(ControlId id, ControlRange& range) = 0;
    virtual bool GetControl(ControlId id, int32_t& value) = 0;
    virtual bool SetControl(ControlId id, int32_t value) = 0;

    // Every control of the device's image (user) and camera classes that can be read and
    // written, with its value now; false when the device cannot list them.
    virtual bool ReadAllControls(std::vector<RawControl>& /*out*/) { return false; }
    // Writes such values back. A value refused while another control (an automatic mode) was
    // still in the way gets a second try once the others are written.
    virtual void WriteControls(const std::vector<RawControl>& /*values*/) {}

    // The direct control channel to the device, for the vendor extension unit.
    // OpenControlChannel answers kControlChannelOk or one of the two failures.
    virtual int32_t OpenControlChannel() = 0;
    virtual void CloseControlChannel() = 0;
    // Extension unit controls by UVC selector (1, 2, ...); values are little-endian integers
    // of the control's own length (at most 4 bytes). capabilities is the control's info byte.
    virtual bool GetExtensionControl(uint8_t selector, int32_t& value, uint32_t& capabilities) = 0;
    virtual bool SetExtensionControl(uint8_t selector, int32_t value) = 0;
};

inline constexpr int32_t kControlChannelOk = 0;
inline constexpr int32_t kControlChannelNoModule = 1;  // the control module cannot be loaded
inline constexpr int32_t kControlChannelNoHandle = 2;  // the device cannot be opened for control

// The camera stack: lists devices and opens them.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // The video capture devices in a stable order. A nonzero result means the list itself
    // could not be made; an empty list with result 0 means no camera.
    virtual int32_t EnumerateDevices(std::vector<VideoDeviceInfo>& out) = 0;
    // Opens one enumerated device; nullptr with result set on failure.
    virtual std::unique_ptr<VideoDevice> OpenDevice(const VideoDeviceInfo& info, int32_t& result) = 0;
};

}  // namespace zp
