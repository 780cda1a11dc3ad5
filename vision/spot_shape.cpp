/*
 * Measures a spot against the threshold image and probes just outside it. A pixel is lit where
 * colour[channel] exceeds the threshold at the same place. RowSpan and ColumnSpan give the stretch
 * from the first to the last lit pixel along one line of the rect, and BandTest combines them
 * along the rect's centre lines. Probe compares edge points with a ratio of the threshold, and
 * ProbeSurroundings records the four results in the spot.
 */
#include "vision/spot_shape.h"

#include <algorithm>

#include "vision/extract_channel.h"

namespace zp {

namespace {

// Colour must be 3-channel and threshold single-channel 8-bit; otherwise the spans read 0 and
// probes read dark.
bool Readable(const FrameRecord& r, int channel) {
    return IsColourChannel(channel) && !r.colour.empty() && r.colour.type() == CV_8UC3 &&
           !r.threshold.empty() && r.threshold.type() == CV_8UC1;
}

int ImageWidth(const FrameRecord& r) { return std::min(r.colour.cols, r.threshold.cols); }
int ImageHeight(const FrameRecord& r) { return std::min(r.colour.rows, r.threshold.rows); }

}  // namespace

// A row on the tracking region's top line, or on the line just below its bottom, counts as empty.
// Gaps are counted: lit pixels only at x 4 and x 9 give 6.
int RowSpan(const FrameRecord& record, int channel, cv::Rect rect, int row) {
    const cv::Rect& roi = record.trackingRoi;
    if (row == roi.y || row == roi.y + roi.height || !Readable(record, channel) || row < 0 ||
        row >= ImageHeight(record)) {
        return 0;
    }
    const uint8_t* c = record.colour.ptr<uint8_t>(row);
    const uint8_t* t = record.threshold.ptr<uint8_t>(row);
    const int x0 = std::max(rect.x, 0);
    const int x1 = std::min(rect.x + rect.width, ImageWidth(record));
    int first = -1;
    int last = -1;
    for (int x = x0; x < x1; ++x) {
        if (c[3 * x + channel] > t[x]) {
            if (first < 0) {
                first = x;
            }
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

int ColumnSpan(const FrameRecord& record, int channel, cv::Rect rect, int column) {
    const cv::Rect& roi = record.trackingRoi;
    if (column == roi.x || column == roi.x + roi.width || !Readable(record, channel) || column < 0 ||
        column >= ImageWidth(record)) {
        return 0;
    }
    const int y0 = std::max(rect.y, 0);
    const int y1 = std::min(rect.y + rect.height, ImageHeight(record));
    int first = -1;
    int last = -1;
    for (int y = y0; y < y1; ++y) {
        if (record.colour.ptr<uint8_t>(y)[3 * column + channel] > record.threshold.ptr<uint8_t>(y)[column]) {
            if (first < 0) {
                first = y;
            }
            last = y;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Columns are measured only when the widest of up to three rows exceeds band; those rows are the
// centre and, when width > 2 x band, the centre ± band / 2. For example, band 4 with a row span of
// 12 and a column span of 3 passes.
BandResult BandTest(const FrameRecord& record, int channel, int band, cv::Rect rect) {
    BandResult result;
    if (band < 1 || (rect.width <= band && rect.height <= band)) {
        return result;
    }
    const int half = band / 2;
    const int yc = rect.y + rect.height / 2;
    if (rect.width > band) {
        result.spans[0] = RowSpan(record, channel, rect, yc);
        if (rect.width > 2 * band) {
            result.spans[0] = std::max({result.spans[0], RowSpan(record, channel, rect, yc + half),
                                        RowSpan(record, channel, rect, yc - half)});
        }
    }
    if (result.spans[0] <= band) {
        return result;
    }
    const int xc = rect.x + rect.width / 2;
    if (rect.height > band) {
        result.spans[1] = ColumnSpan(record, channel, rect, xc);
        if (rect.height > 2 * band) {
            result.spans[1] = std::max({result.spans[1], ColumnSpan(record, channel, rect, xc + half),
                                        ColumnSpan(record, channel, rect, xc - half)});
        }
    }
    result.pass = result.spans[1] <= band;
    return result;
}

// A border flag outranks everything, and a point off the image reads dark. Ratio 80 with threshold
// 200 gives 160, so a channel value of 170 reads bright and 160 reads dark.
int Probe(const FrameRecord& record, int channel, int x, int y, bool onBorder, int ratio) {
    if (onBorder) {
        return ProbeOnBorder;
    }
    if (!Readable(record, channel) || x < 0 || y < 0 || x >= ImageWidth(record) || y >= ImageHeight(record)) {
        return ProbeDark;
    }
    const int level = record.threshold.ptr<uint8_t>(y)[x];
    // The scaled threshold keeps only its low 8 bits: a ratio above 100 can wrap it to a small
    // value, which makes the probe read bright.
    const int v = ((ratio * level) / 100) & 0xFF;
    return v < record.colour.ptr<uint8_t>(y)[3 * x + channel] ? ProbeBright : ProbeDark;
}

bool ProbeSurroundings(const FrameRecord& record, int channel, SpotRecord& spot, int ratio, int need) {
    if (ratio < 1 || need < 1) {
        return false;
    }
    const cv::Rect& r = spot.rect;
    const cv::Rect& roi = record.trackingRoi;
    const bool left = r.x <= roi.x;
    const bool bottom = r.y + r.height >= roi.y + roi.height;
    const bool right = r.x + r.width >= roi.x + roi.width;
    const bool top = r.y <= roi.y;
    // The order is left, bottom, right, top. The left and top points lie on the rect's first
    // column and row, the other two one past its last. A side is on the border when the rect
    // reaches that side of the tracking region.
    spot.probes[0] = Probe(record, channel, r.x, r.y + r.height / 2, left, ratio);
    spot.probes[1] = Probe(record, channel, r.x + r.width / 2, r.y + r.height, bottom, ratio);
    spot.probes[2] = Probe(record, channel, r.x + r.width, r.y + r.height / 2, right, ratio);
    spot.probes[3] = Probe(record, channel, r.x + r.width / 2, r.y, top, ratio);
    int bright = 0;
    int border = 0;
    for (int p : spot.probes) {
        bright += p == ProbeBright ? 1 : 0;
        border += p == ProbeOnBorder ? 1 : 0;
    }
    spot.brightProbes = bright;
    // With no bright probe the result is false, even when all four probes are on the border.
    // Otherwise border probes count towards need: need 3 with 2 bright and 1 on the border gives
    // true.
    if (bright == 0) {
        return false;
    }
    if (bright >= need) {
        return true;
    }
    return bright + border >= need;
}

}  // namespace zp
