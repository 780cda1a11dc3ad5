// Copies one colour channel of the delivered frame into a grey image.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace zp {

// Channel indices of a frame pixel.
enum ColourChannel : int { ChannelBlue = 0, ChannelGreen = 1, ChannelRed = 2 };

inline bool IsColourChannel(int channel) { return channel >= 0 && channel <= 2; }

// destination(x, y) = source byte at row y, offset 3x + channel, for every pixel inside rect;
// pixels outside rect keep their value. Rows are addressed with each image's own step.
// source is 8-bit 3-channel, destination 8-bit 1-channel. The part of rect that lies outside
// either image is not touched; a channel outside 0...2 copies nothing. Returns false when
// nothing could be copied for one of these reasons.
bool ExtractChannel(const cv::Mat& source, cv::Mat& destination, int channel, cv::Rect rect);

}  // namespace zp
