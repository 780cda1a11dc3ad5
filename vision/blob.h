// Records of spot extraction: the bright regions of one search and the spot chosen from them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

namespace zp {

// One connected bright region.
struct Blob {
    cv::Rect rect;         // bounding rectangle of the region's pixels
    int32_t area = 0;      // pixels in the region
    float distance = 0.f;  // squared distance from rect's centre to the previous spot; 0 until ranked
    uint8_t keep = 0;      // 1 when the blob passed this frame's shape tests
};

// Blobs in the order they were found. Cleared, never shrunk, so a search allocates nothing
// once the list has grown to its working size.
using BlobList = std::vector<Blob>;

// Probe results of ProbeSurroundings.
enum ProbeResult : int32_t { ProbeOnBorder = 0, ProbeDark = 1, ProbeBright = 2 };

// The spot of one frame. Tracking keeps the current one and a copy of the previous one.
struct SpotRecord {
    int32_t blobCount = 0;
    cv::Rect rect;
    cv::Point2f centroid;
    cv::Point2f screenPoint{-1.f, -1.f};     // (-1, -1) when the frame had no spot
    std::array<int32_t, 2> spans{-1, -1};    // widest bright run across and along; -1 unmeasured
    std::array<int32_t, 4> probes{};         // left, bottom, right, top
    int32_t brightProbes = 0;
};

}  // namespace zp
