/*
 * Pixel loops over the FrameRecord images: filling, sampling, subtracting, accumulating maxima,
 * drawing markers, and three ways of turning a channel into a binary or threshold image (tile
 * means, a ratio between black and white references, and an offset over the source). Each function
 * first checks image types and returns quietly with 0 or no change on a mismatch, then clips its
 * rectangle to every image it touches. BinarizeByRatio and NormaliseByReferences need the
 * reference images that PrepareAlignmentImages creates.
 */
#include "vision/image_ops.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "vision/extract_channel.h"

namespace zp {

namespace {

bool IsGrey(const cv::Mat& m) { return !m.empty() && m.type() == CV_8UC1; }
bool IsColour(const cv::Mat& m) { return !m.empty() && m.type() == CV_8UC3; }
cv::Rect Bounds(const cv::Mat& m) { return {0, 0, m.cols, m.rows}; }

}  // namespace

int FillImage(cv::Mat& image, uint8_t value) {
    if (image.empty()) {
        return 0;
    }
    // Example: a 641-pixel image from CreateGreyImage has step 644 and a gap of 3, so 644 bytes
    // per row are set; a 641-column view into a 1280-wide image sets only 641.
    const size_t pixelBytes = image.cols * image.elemSize();
    // Padding of up to three bytes is the image's own row alignment and is filled too; a wider
    // gap means the image is a view into a bigger one whose other columns are not ours.
    const size_t rowBytes = (image.step[0] - pixelBytes < 4) ? image.step[0] : pixelBytes;
    size_t total = 0;
    for (int y = 0; y < image.rows; ++y) {
        uint8_t* row = image.ptr<uint8_t>(y);
        // Clamping to datalimit keeps the last row's write inside the allocation; the return value
        // counts the bytes actually set.
        const size_t n = std::min(rowBytes, static_cast<size_t>(image.datalimit - row));
        std::memset(row, value, n);
        total += n;
    }
    return static_cast<int>(total);
}

// Sums the channel at the point and its four direct neighbours, skipping those outside the image,
// so the result lies in 0 to 1275 and an edge point sums fewer pixels.
int CrossSum(const cv::Mat& colour, int channel, cv::Point point) {
    if (!IsColour(colour) || !IsColourChannel(channel)) {
        return 0;
    }
    static constexpr int kOffsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    int sum = 0;
    for (const auto& o : kOffsets) {
        const int x = point.x + o[0];
        const int y = point.y + o[1];
        if (x >= 0 && x < colour.cols && y >= 0 && y < colour.rows) {
            sum += colour.ptr<uint8_t>(y)[3 * x + channel];
        }
    }
    return sum;
}

// A wrong type or a rect wholly outside gives 0, the same as a black area. The sum is 64-bit, so a
// full frame of 255 cannot overflow it.
float MeanInRect(const cv::Mat& image, cv::Rect rect) {
    if (!IsGrey(image)) {
        return 0.f;
    }
    rect &= Bounds(image);
    if (rect.empty()) {
        return 0.f;
    }
    int64_t sum = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* row = image.ptr<uint8_t>(y);
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            sum += row[x];
        }
    }
    return static_cast<float>(static_cast<double>(sum) / static_cast<double>(rect.area()));
}

void SubtractFromChannel(const cv::Mat& colour, const cv::Mat& grey, cv::Mat& out, cv::Rect rect,
                         int channel) {
    if (!IsColour(colour) || !IsGrey(grey) || !IsGrey(out) || !IsColourChannel(channel)) {
        return;
    }
    rect &= Bounds(colour) & Bounds(grey) & Bounds(out);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* c = colour.ptr<uint8_t>(y);
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            // Negative differences clip to 0; the result cannot exceed 255 because both inputs are
            // bytes. An empty clipped rect leaves out untouched.
            const int d = c[3 * x + channel] - g[x];
            o[x] = static_cast<uint8_t>(d > 0 ? d : 0);
        }
    }
}

void SubtractWithFloor(const cv::Mat& a, const cv::Mat& b, cv::Mat& out, int floor) {
    if (!IsGrey(a) || !IsGrey(b) || !IsGrey(out)) {
        return;
    }
    // Works over the common area from the top-left corner; there is no rect. Example with floor
    // 10: 60 - 45 gives 15, and 50 - 45 gives 0.
    const cv::Rect area = Bounds(out) & Bounds(a) & Bounds(b);
    for (int y = 0; y < area.height; ++y) {
        const uint8_t* pa = a.ptr<uint8_t>(y);
        const uint8_t* pb = b.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int x = 0; x < area.width; ++x) {
            const int d = pa[x] - pb[x];
            // A floor below 1 lets negative differences through; they cannot be stored below 0.
            o[x] = d < floor ? 0 : cv::saturate_cast<uint8_t>(d);
        }
    }
}

void AccumulateMax(const cv::Mat& colour, cv::Mat& maxImage, int channel, cv::Rect rect) {
    if (!IsColour(colour) || !IsGrey(maxImage) || !IsColourChannel(channel)) {
        return;
    }
    // An empty rect means the whole of maxImage. Each call only raises pixels, so across calls the
    // image holds the brightest channel value seen at each pixel.
    if (rect.empty()) {
        rect = Bounds(maxImage);
    }
    rect &= Bounds(colour) & Bounds(maxImage);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* c = colour.ptr<uint8_t>(y);
        uint8_t* m = maxImage.ptr<uint8_t>(y);
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            m[x] = std::max(m[x], c[3 * x + channel]);
        }
    }
}

void DrawRectMarker(cv::Mat& image, cv::Rect rect, const cv::Scalar& colourValue, int thickness,
                    bool withCross) {
    if (image.empty() || thickness < 1) {
        return;
    }
    // Corners are inclusive, so with thickness 1 the outline covers exactly the rect's border
    // pixels.
    cv::rectangle(image, cv::Point(rect.x, rect.y),
                  cv::Point(rect.x + rect.width - 1, rect.y + rect.height - 1), colourValue, thickness,
                  cv::LINE_8, 0);
    if (withCross) {
        // Cross arms reach 2 pixels each way from the centre, truncated: rect (10, 20, 7, 5) has
        // centre (13.5, 22.5) and draws x 11 to 15 at y 22, and y 20 to 24 at x 13.
        const double cx = rect.x + rect.width * 0.5;
        const double cy = rect.y + rect.height * 0.5;
        cv::line(image, cv::Point(static_cast<int>(cx - 2), static_cast<int>(cy)),
                 cv::Point(static_cast<int>(cx + 2), static_cast<int>(cy)), colourValue, 1, cv::LINE_8, 0);
        cv::line(image, cv::Point(static_cast<int>(cx), static_cast<int>(cy - 2)),
                 cv::Point(static_cast<int>(cx), static_cast<int>(cy + 2)), colourValue, 1, cv::LINE_8, 0);
    }
}

void BinarizeByTiles(const cv::Mat& source, cv::Mat& destination, int across, int down,
                     cv::Rect rect) {
    if (!IsGrey(source) || !IsGrey(destination) || across < 1 || down < 1) {
        return;
    }
    rect &= Bounds(source) & Bounds(destination);
    if (rect.empty()) {
        return;
    }
    // Tile size is (size + 1) / count, and the last tile in each direction runs to the rect's
    // edge: width 100 in 3 tiles gives 33, 33 and 34 columns.
    const int tw = (rect.width + 1) / across;
    const int th = (rect.height + 1) / down;
    const int rectRight = rect.x + rect.width;
    const int rectBottom = rect.y + rect.height;
    for (int i = 0; i < down; ++i) {
        for (int j = 0; j < across; ++j) {
            const int left = rect.x + j * tw;
            const int right = (j == across - 1) ? rectRight : std::min(left + tw, rectRight);
            const int top = rect.y + i * th;
            const int bottom = (i == down - 1) ? rectBottom : std::min(top + th, rectBottom);
            // When the tile size is 0 (more tiles than pixels plus one), every tile but the last
            // is empty and skipped, and the last tile covers the whole span.
            if (right <= left || bottom <= top) {
                continue;
            }
            const cv::Rect tile(left, top, right - left, bottom - top);
            const float mean = MeanInRect(source, tile);
            for (int y = tile.y; y < tile.y + tile.height; ++y) {
                const uint8_t* s = source.ptr<uint8_t>(y);
                uint8_t* d = destination.ptr<uint8_t>(y);
                for (int x = tile.x; x < tile.x + tile.width; ++x) {
                    // Only values strictly above the tile's mean become 255, so a uniform tile
                    // becomes all 0.
                    d[x] = static_cast<float>(s[x]) > mean ? 255 : 0;
                }
            }
        }
    }
}

void BinarizeByRatio(FrameRecord& record, int ratioPercent, bool invert, cv::Rect rect, int channel) {
    const cv::Mat& colour = record.colour;
    const cv::Mat& black = record.blackReference;
    const cv::Mat& white = record.whiteReference;
    cv::Mat& work = record.work;
    if (!IsColour(colour) || !IsGrey(black) || !IsGrey(white) || !IsGrey(work) ||
        !IsColourChannel(channel)) {
        return;
    }
    // An out-of-range ratio is replaced by 50, not clamped to the nearer end.
    if (ratioPercent < 20 || ratioPercent > 90) {
        ratioPercent = 50;
    }
    const float f = static_cast<float>(ratioPercent * 0.01);
    rect &= Bounds(colour) & Bounds(black) & Bounds(white) & Bounds(work);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* c = colour.ptr<uint8_t>(y);
        const uint8_t* pb = black.ptr<uint8_t>(y);
        const uint8_t* pw = white.ptr<uint8_t>(y);
        uint8_t* o = work.ptr<uint8_t>(y);
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            // Every pixel in rect starts at 255, so pixels whose references give no span (black
            // not below white) stay white.
            o[x] = 255;
            const int b = pb[x];
            const int w = pw[x];
            if (b < w) {
                // The threshold lies ratio of the way from black to white, truncated: black 40 and
                // white 200 at 50 percent give 120. Without invert, darker pixels become 0; with
                // invert, brighter ones do.
                const int t = b + static_cast<int>(f * static_cast<float>(w - b));
                const int v = c[3 * x + channel];
                if (invert ? (v > t) : (v < t)) {
                    o[x] = 0;
                }
            }
        }
    }
}

void NormaliseByReferences(const FrameRecord& record, cv::Rect rect, int channel, cv::Mat& out) {
    const cv::Mat& colour = record.colour;
    const cv::Mat& black = record.blackReference;
    const cv::Mat& white = record.whiteReference;
    if (!IsColour(colour) || !IsColourChannel(channel)) {
        return;
    }
    // out is allocated and zeroed before the references are checked, so missing references yield
    // an all-zero image of the frame's size.
    out.create(colour.rows, colour.cols, CV_8UC1);
    out.setTo(0);
    if (!IsGrey(black) || !IsGrey(white)) {
        return;
    }
    rect &= Bounds(colour) & Bounds(black) & Bounds(white);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* c = colour.ptr<uint8_t>(y);
        const uint8_t* pb = black.ptr<uint8_t>(y);
        const uint8_t* pw = white.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const int b = pb[x];
            const int span = pw[x] - b;
            if (span <= 0) continue;
            // A linear stretch with integer division: black 40, white 200 and value 120 give 80 *
            // 255 / 160 = 127. Values outside the references clamp to 0 or 255, and pixels with no
            // span stay 0.
            const int v = (c[3 * x + channel] - b) * 255 / span;
            o[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

int BuildThresholdImage(FrameRecord& record, const cv::Mat& source, int gap, int limit) {
    cv::Mat& threshold = record.threshold;
    cv::Mat& background = record.background;
    if (!IsGrey(threshold) || !IsGrey(background) || !IsGrey(source)) {
        return 0;
    }
    // Works over the common area from the origin, whatever the size of trackingRoi.
    const cv::Rect area = Bounds(threshold) & Bounds(background) & Bounds(source);
    const cv::Rect& roi = record.trackingRoi;
    int hot = 0;
    for (int y = 0; y < area.height; ++y) {
        const uint8_t* s = source.ptr<uint8_t>(y);
        uint8_t* t = threshold.ptr<uint8_t>(y);
        uint8_t* b = background.ptr<uint8_t>(y);
        const bool rowInside = y >= roi.y && y < roi.y + roi.height;
        for (int x = 0; x < area.width; ++x) {
            // A threshold pixel already at 255 is skipped and its background kept, so such pixels
            // stay 255 until the caller refills threshold.
            if (t[x] == 255) {
                continue;
            }
            // Outside trackingRoi both images are set to 255, and the skip above then preserves
            // that on later calls.
            if (!rowInside || x < roi.x || x >= roi.x + roi.width) {
                t[x] = 255;
                b[x] = 255;
                continue;
            }
            b[x] = s[x];
            const int level = s[x] + gap;
            // Example with gap 20 and limit 250: source 100 gives 120, while source 235 gives 255,
            // which is above 249, so the pixel is set to 255 and counted.
            if (level > limit - 1) {
                t[x] = 255;
                ++hot;
            } else {
                // A negative gap or a limit above 256 must not wrap around the byte range.
                t[x] = cv::saturate_cast<uint8_t>(level);
            }
        }
    }
    // The count covers only pixels inside trackingRoi that this call raised to 255 because their
    // level was too high.
    return hot;
}

}  // namespace zp
