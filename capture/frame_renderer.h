// Hands the backend's frames to the FrameSink, one call at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "capture/device_backend.h"
#include "capture/frame_sink.h"

namespace zp {

// The renderer's one lock serialises the media type and the frames, so the sink never sees
// them overlap. Once detached, nothing reaches the old sink any more, even if the backend
// were to deliver a late frame.
class FrameRenderer {
public:
    explicit FrameRenderer(FrameSink* sink) : sink_(sink) {}

    // Only BGR24 frames are accepted; the result says whether the sink was told.
    bool SetMediaType(const DeliveredFormat& format);
    void RenderFrame(uint8_t* bytes, std::size_t length);
    // After this returns, no call into the sink is running or will follow.
    void Detach();

    static BitmapInfoHeader MakeHeader(const DeliveredFormat& format);

private:
    std::mutex lock_;
    FrameSink* sink_;
    std::size_t frameBytes_ = 0;
};

}  // namespace zp
