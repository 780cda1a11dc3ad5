// The receiver of the sensor's frames (the application object implements it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vision/bitmap_header.h"

namespace zp {

// The capture layer calls both operations under one lock, so they never overlap.
// OnMediaType comes first, on the thread that connects the format (the main thread during
// BuildGraph); OnFrame follows for every frame, on the backend's streaming thread.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The connected format: BGR24, positive biHeight (bottom-up rows).
    virtual void OnMediaType(const BitmapInfoHeader& header) = 0;
    // One complete frame of biSizeImage bytes; valid only until OnFrame returns.
    virtual void OnFrame(uint8_t* bytes, std::size_t length) = 0;
};

}  // namespace zp
