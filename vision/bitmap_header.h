// The bitmap description that comes with every connected video format, and the 44-byte
// BITMAPINFO-style record the frame record keeps of it. Field names and widths are those of
// the format header, so the record can be copied byte for byte.
#pragma once

#include <array>
#include <cstdint>

namespace zp {

struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // positive: bottom-up rows; negative: top-down
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the bitmap header is a 40-byte record");

// The header followed by one colour entry (blue, green, red, reserved); 24-bit frames need no
// palette, so the entry stays zero.
struct BitmapInfo {
    BitmapInfoHeader header;
    std::array<uint8_t, 4> colours{};
};
static_assert(sizeof(BitmapInfo) == 44, "the kept media header is a 44-byte record");

}  // namespace zp
