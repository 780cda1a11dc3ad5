#include "capture/v4l2/jpeg_header.h"

namespace zp {
namespace {

constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;

// Frame headers are C0 ... CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// coding conditions).
bool IsFrameHeader(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool HasNoLength(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

std::optional<JpegSize> JpegFrameSize(const uint8_t* data, std::size_t length) {
    if (data == nullptr || length < 4 || data[0] != 0xFF || data[1] != kStartOfImage) return std::nullopt;
    std::size_t at = 2;
    while (at + 1 < length) {
        if (data[at] != 0xFF) return std::nullopt;
        // Any number of 0xFF may fill the space before a marker.
        while (at + 1 < length && data[at + 1] == 0xFF) ++at;
        if (at + 1 >= length) return std::nullopt;
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == kEndOfImage || marker == kStartOfScan || marker == kStartOfImage || marker == 0x00) {
            return std::nullopt;
        }
        if (HasNoLength(marker)) continue;
        if (at + 2 > length) return std::nullopt;
        const std::size_t segment = (static_cast<std::size_t>(data[at]) << 8) | data[at + 1];
        if (segment < 2 || at + segment > length) return std::nullopt;
        if (IsFrameHeader(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (segment < 7) return std::nullopt;
            JpegSize size;
            size.height = (data[at + 3] << 8) | data[at + 4];
            size.width = (data[at + 5] << 8) | data[at + 6];
            return size;
        }
        at += segment;
    }
    return std::nullopt;
}

}  // namespace zp
