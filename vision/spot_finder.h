// Finding the pen spot: the seed fill, the blob search and the rules that choose one spot
// among the blobs of a frame.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "vision/blob.h"

namespace zp {

// A run of one image line still to be scanned by the seed fill.
struct FillSegment {
    int32_t line;
    int32_t left;
    int32_t right;
    int32_t direction;  // +1 or -1
};

// Segments awaiting the fill. Kept between searches so a frame's fills allocate nothing.
using FillStack = std::vector<FillSegment>;

struct FillResult {
    cv::Rect rect;
    int32_t area = 0;
};

struct SpotFinder {
    const cv::Mat* image = nullptr;  // the image the last FindBlobs searched; not owned
    int32_t width = 0;               // frame size: bounds of every seed fill
    int32_t height = 0;
    int32_t minArea = 30;            // smallest blob kept, in pixels
    BlobList blobs;
    FillStack stack;
};

// Width and height from the frame record's work image.
void SetFrameSize(SpotFinder& finder, const cv::Mat& image);

// Fills the 4-connected region of pixels >= level containing the seed, setting each to 0, and
// returns its bounding rectangle and pixel count. size bounds the fill (it is clipped to the
// image). A level of 0 counts as 1: taken pixels are 0, so a 0 level would never finish.
FillResult SeedFill(cv::Mat& image, cv::Size size, int seedX, int seedY, int level,
                    FillStack& stack);
FillResult SeedFill(cv::Mat& image, cv::Size size, int seedX, int seedY, int level);

// Refills the blob list with the regions whose seed pixel exceeds the threshold image, scanning
// region except its last row and column. Every pixel of every found region is 0 afterwards.
// Returns the number of blobs kept (area >= minArea).
int FindBlobs(SpotFinder& finder, cv::Mat& image, cv::Rect region, const cv::Mat& threshold);

// Bounding rectangle of largest area among the regions whose seed exceeds level (each filled at
// its seed's own value); {0, 0, 0, 0} when there is none.
cv::Rect LargestBrightRegion(SpotFinder& finder, cv::Mat& image, cv::Rect region, int level);

// Blob list operations; an index counts from 0 in list order.

// Joins blobs whose rectangles come within 2 x margin of each other. Returns the count.
int MergeNearBlobs(BlobList& blobs, int margin);
// Removes the blobs whose keep flag is 0, keeping the order of the rest. Returns the count.
int KeepFlagged(BlobList& blobs);
// Distance and keep against the previous spot; drops the blobs outside its rectangle when any
// is inside, then sorts by distance. Returns the number of blobs inside.
int RankByDistance(BlobList& blobs, const SpotRecord& previous);
// First blob of largest area; -1 for an empty list.
int LargestArea(const BlobList& blobs);
// First blob of largest area among those before the first whose distance exceeds limit.
int LargestAreaWithin(const BlobList& blobs, float limit);
// With 2 or more blobs the list becomes the blob at index (index 0 when out of range).
void KeepOnly(BlobList& blobs, int index);
// Reduces the list to this frame's spot, preferring one near the previous spot.
void SelectSpot(BlobList& blobs, const SpotRecord& previous);

}  // namespace zp
