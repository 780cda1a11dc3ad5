/*
 * Reads frame sizes and fastest frame rates from the UVC video streaming descriptors in a raw
 * descriptor dump, without opening the camera. ListUvcFrameSizes walks descriptors by their length
 * byte and tracks whether the latest interface descriptor is a video streaming one. It also keeps
 * the name of the latest format descriptor, and records each frame descriptor that follows under
 * that name. Little decodes the little-endian fields, and FastestRate turns a frame's interval
 * list into frames a second.
 */
#include "capture/v4l2/uvc_stream_formats.h"

#include <algorithm>
#include <cctype>

namespace zp {

namespace {

constexpr uint8_t kInterfaceDescriptor = 0x04;
constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoStreamingSubclass = 0x02;

// Video streaming descriptor subtypes.
constexpr uint8_t kFormatUncompressed = 0x04;
constexpr uint8_t kFrameUncompressed = 0x05;
constexpr uint8_t kFormatMjpeg = 0x06;
constexpr uint8_t kFrameMjpeg = 0x07;
constexpr uint8_t kFormatFrameBased = 0x10;
constexpr uint8_t kFrameFrameBased = 0x11;

// A frame descriptor: width at 5, height at 7, then the interval type and the intervals (100 ns
// units) from 26. Uncompressed and MJPEG frames keep the type at 25; frame-based ones, which
// have no buffer size field, at 21.
constexpr std::size_t kFrameMinLength = 26;

// Reads bytes little-endian, so bytes 0x80 0x02 give 640. The caller keeps at + bytes inside d.
uint32_t Little(std::string_view d, std::size_t at, std::size_t bytes) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(d[at + i])) << (8 * i);
    return value;
}

// The format's name from the first four bytes of its GUID ("YUY2" is V4L2's "YUYV").
std::string GuidFormatName(std::string_view guid) {
    std::string name;
    for (std::size_t i = 0; i < 4 && i < guid.size(); ++i) {
        const char c = guid[i];
        // Stops at the first unprintable character or space. A name that is empty by then becomes
        // "other".
        if (std::isprint(static_cast<unsigned char>(c)) == 0 || c == ' ') break;
        name.push_back(c);
    }
    if (name == "YUY2") return "YUYV";
    return name.empty() ? "other" : name;
}

int32_t FastestRate(std::string_view frame, std::size_t typeAt) {
    constexpr std::size_t intervalsAt = 26;
    const std::size_t type = static_cast<uint8_t>(frame[typeAt]);
    // Type 0 means a continuous range (minimum, maximum, step), so only its first interval is
    // read. Otherwise the type counts the discrete intervals. Either way the loop also stops at
    // the descriptor's end.
    const std::size_t count = type == 0 ? 1 : type;  // continuous: the minimum comes first
    uint32_t shortest = 0;
    for (std::size_t i = 0; i < count && intervalsAt + 4 * (i + 1) <= frame.size(); ++i) {
        const uint32_t interval = Little(frame, intervalsAt + 4 * i, 4);
        if (interval != 0 && (shortest == 0 || interval < shortest)) shortest = interval;
    }
    // Intervals are in 100 ns units: 333333 gives 10000000 / 333333 + 0.5 ≈ 30.5, cast to 30. Zero
    // intervals are skipped, and when none is usable the result is 0.
    return shortest == 0 ? 0 : static_cast<int32_t>(10000000.0 / shortest + 0.5);
}

}  // namespace

std::vector<UvcFrameSize> ListUvcFrameSizes(std::string_view descriptors) {
    std::vector<UvcFrameSize> sizes;
    bool inStreaming = false;
    std::string format;
    std::size_t at = 0;
    while (at + 2 <= descriptors.size()) {
        const auto length = static_cast<uint8_t>(descriptors[at]);
        const auto type = static_cast<uint8_t>(descriptors[at + 1]);
        // A length below 2 would never advance the walk. A length past the end means truncation.
        // Both end the walk with the sizes found so far.
        if (length < 2 || at + length > descriptors.size()) break;
        const std::string_view d = descriptors.substr(at, length);
        // at moves on before any check below, so every continue still steps to the next
        // descriptor.
        at += length;
        if (type == kInterfaceDescriptor && length >= 9) {
            inStreaming = static_cast<uint8_t>(d[5]) == kVideoClass && static_cast<uint8_t>(d[6]) == kVideoStreamingSubclass;
            continue;
        }
        // Class-specific descriptors outside a streaming interface, such as video control units,
        // are skipped, and so is anything too short to hold a subtype.
        if (!inStreaming || type != kClassSpecificInterface || length < 3) continue;
        const auto subtype = static_cast<uint8_t>(d[2]);
        if ((subtype == kFormatUncompressed || subtype == kFormatFrameBased) && length >= 21) {
            // The GUID spans offsets 5 to 20, hence the minimum length of 21.
            format = GuidFormatName(d.substr(5, 16));
        } else if (subtype == kFormatMjpeg) {
            format = "MJPG";
        } else if ((subtype == kFrameUncompressed || subtype == kFrameMjpeg || subtype == kFrameFrameBased) &&
                   length >= kFrameMinLength && !format.empty()) {
            const std::size_t typeAt = subtype == kFrameFrameBased ? 21 : 25;
            // Width is two bytes at offset 5 and height two bytes at offset 7; the minimum frame
            // length keeps both and the interval type in range.
            sizes.push_back({format, static_cast<int32_t>(Little(d, 5, 2)), static_cast<int32_t>(Little(d, 7, 2)),
                             FastestRate(d, typeAt)});
        }
    }
    return sizes;
}

}  // namespace zp
