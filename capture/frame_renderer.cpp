#include "capture/frame_renderer.h"

namespace zp {

BitmapInfoHeader FrameRenderer::MakeHeader(const DeliveredFormat& format) {
    BitmapInfoHeader header;
    header.biWidth = format.width;
    header.biHeight = format.height;  // positive: the first row in memory is the bottom one
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;  // uncompressed
    header.biSizeImage = static_cast<uint32_t>(format.width) * 3u * static_cast<uint32_t>(format.height);
    return header;
}

bool FrameRenderer::SetMediaType(const DeliveredFormat& format) {
    std::lock_guard<std::mutex> guard(lock_);
    if (format.width <= 0 || format.height <= 0) {
        return false;
    }
    const BitmapInfoHeader header = MakeHeader(format);
    frameBytes_ = header.biSizeImage;
    if (sink_ != nullptr) {
        sink_->OnMediaType(header);
    }
    return true;
}

void FrameRenderer::RenderFrame(uint8_t* bytes, std::size_t length) {
    std::lock_guard<std::mutex> guard(lock_);
    // A frame of the wrong size would make the sink read past the buffer: drop it.
    if (sink_ == nullptr || bytes == nullptr || frameBytes_ == 0 || length < frameBytes_) {
        return;
    }
    sink_->OnFrame(bytes, frameBytes_);
}

void FrameRenderer::Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    sink_ = nullptr;
}

}  // namespace zp
