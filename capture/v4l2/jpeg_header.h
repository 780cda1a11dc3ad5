// The picture size a JPEG (or MJPEG frame) declares in its frame header, read without decoding,
// so a damaged frame that claims another size is refused before any memory is set aside for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zp {

struct JpegSize {
    int width = 0;
    int height = 0;
};

// The width and height of the first frame header (SOF0 ... SOF15); nullopt when the data does
// not start like a JPEG, or ends or breaks before a frame header.
std::optional<JpegSize> JpegFrameSize(const uint8_t* data, std::size_t length);

}  // namespace zp
