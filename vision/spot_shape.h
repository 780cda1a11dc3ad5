// Shape and surroundings tests that tell a pen spot from stray light. They compare the
// frame's colour channel with the spot threshold and respect the tracking region. A line or
// pixel outside the images is never read: a row or column outside counts 0 bright pixels and
// a probe outside is dark.
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "vision/blob.h"
#include "vision/frame_record.h"

namespace zp {

struct BandResult {
    bool pass = true;
    std::array<int, 2> spans{-1, -1};  // widest bright run across and along; -1 unmeasured
};

// Passes when the blob is at most band pixels thick in at least one direction.
BandResult BandTest(const FrameRecord& record, int channel, int band, cv::Rect rect);

// Inclusive distance between the first and last bright pixel (colour[channel] > threshold)
// of one row (column) of rect; 0 when none is bright or the line is the tracking region's
// first or one-past-last line.
int RowSpan(const FrameRecord& record, int channel, cv::Rect rect, int row);
int ColumnSpan(const FrameRecord& record, int channel, cv::Rect rect, int column);

// One probe: 0 on the border; otherwise 2 when colour[channel] is above ratio percent of the
// threshold (taken to its low 8 bits), else 1.
int Probe(const FrameRecord& record, int channel, int x, int y, bool onBorder, int ratio);

// True when the spot lies in bright surroundings. Writes the probes and the bright count into
// spot unless ratio or need is below 1.
bool ProbeSurroundings(const FrameRecord& record, int channel, SpotRecord& spot, int ratio,
                       int need);

}  // namespace zp
