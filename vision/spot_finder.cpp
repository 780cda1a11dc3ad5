/*
 * Finds bright regions with a scanline seed fill and narrows them to one spot. SeedFill keeps a
 * stack of line segments, extends each one left and right, and pushes the runs on the lines above
 * and below. Every pixel it takes is set to 0, so the searched image is consumed and no pixel is
 * taken twice. FindBlobs and LargestBrightRegion start fills from a raster scan and share
 * finder.stack and the width and height that SetFrameSize sets; while those are 0, every scan is
 * empty. The list operations then merge, flag, rank and reduce the blobs.
 */
#include "vision/spot_finder.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core/hal/intrin.hpp>

namespace zp {

namespace {

bool IsGrey(const cv::Mat& m) { return !m.empty() && m.type() == CV_8UC1; }

// Bounding box and pixel count of what a fill takes.
struct FillTally {
    int minX, minY, maxX, maxY;
    int32_t area = 0;

    // Zeroing the pixel marks it taken. The bounds start at the seed, so the rectangle always
    // contains the seed, even when nothing is taken.
    void Take(uint8_t* row, int u, int line) {
        row[u] = 0;
        ++area;
        minX = std::min(minX, u);
        maxX = std::max(maxX, u);
        minY = std::min(minY, line);
        maxY = std::max(maxY, line);
    }
};

// Seeds are scanned over region without its last row and column, within the given bounds.
struct ScanBounds {
    int x0, x1, y0, y1;  // inclusive
    bool empty() const { return x0 > x1 || y0 > y1; }
};

// The -2 drops the region's last column and row: a region at x 10 with width 5 gives seeds at x
// 10...13, then clipped to the image.
ScanBounds SeedBounds(cv::Rect region, int width, int height) {
    return {std::max(region.x, 0), std::min(region.x + region.width - 2, width - 1), std::max(region.y, 0),
            std::min(region.y + region.height - 2, height - 1)};
}

}  // namespace

void SetFrameSize(SpotFinder& finder, const cv::Mat& image) {
    finder.width = image.cols;
    finder.height = image.rows;
}

// When the image is not grey or the seed column lies outside the fill width, the result is a 1 x 1
// rect at the seed with area 0. A seed pixel below level can still fill the pixel under it,
// because that line is pushed as a segment of its own.
FillResult SeedFill(cv::Mat& image, cv::Size size, int seedX, int seedY, int level, FillStack& stack) {
    FillResult result;
    result.rect = cv::Rect(seedX, seedY, 1, 1);
    if (!IsGrey(image)) {
        return result;
    }
    const int width = std::min(size.width, image.cols);
    const int height = std::min(size.height, image.rows);
    if (seedX < 0 || seedX >= width) {
        return result;
    }
    // Taken pixels become 0, so a level of 0 would find them again and never finish.
    level = std::max(level, 1);
    const auto inside = [height](int line) { return line >= 0 && line < height; };

    FillTally tally{seedX, seedY, seedX, seedY};
    stack.clear();
    // The seed's line is worked upwards (-1) and the line below it downwards (+1). The seed's line
    // is pushed last, so it is worked first.
    if (inside(seedY + 1)) {
        stack.push_back({seedY + 1, seedX, seedX, +1});
    }
    if (inside(seedY)) {
        stack.push_back({seedY, seedX, seedX, -1});
    }
    while (!stack.empty()) {
        const FillSegment seg = stack.back();
        stack.pop_back();
        const int line = seg.line;
        const int x1 = seg.left;
        const int x2 = seg.right;
        const int dir = seg.direction;
        uint8_t* row = image.ptr<uint8_t>(line);

        // Leftwards from the segment's start.
        int u = x1;
        while (u >= 0 && row[u] >= level) {
            tally.Take(row, u, line);
            --u;
        }
        int left = 0;
        bool inRun = false;
        // If the start pixel is below level, no run begins here. Otherwise, the part of the run
        // left of the segment overhangs the line it came from, so that part is sent back towards
        // that line (line - dir).
        if (u >= x1) {
            u = x1;
        } else {
            left = u + 1;
            if (left < x1 && inside(line - dir)) {
                stack.push_back({line - dir, left, x1 - 1, -dir});
            }
            u = x1 + 1;
            inRun = true;
        }
        for (;;) {
            if (inRun) {
                // The run's full span goes on in dir. Any part beyond x2 + 1 also goes back in
                // -dir, because that stretch of the previous line was never part of a segment.
                while (u < width && row[u] >= level) {
                    tally.Take(row, u, line);
                    ++u;
                }
                if (inside(line + dir)) {
                    stack.push_back({line + dir, left, u - 1, dir});
                }
                if (u > x2 + 1 && inside(line - dir)) {
                    stack.push_back({line - dir, x2 + 1, u - 1, -dir});
                }
            }
            // Steps past the pixel that ended the run and skips pixels below level up to x2. A
            // pixel at or above level starts the next run, which the next pass extends to the
            // right.
            ++u;
            while (u <= x2 && row[u] < level) {
                ++u;
            }
            left = u;
            if (u > x2) {
                break;
            }
            inRun = true;
        }
    }
    result.area = tally.area;
    result.rect = cv::Rect(tally.minX, tally.minY, tally.maxX - tally.minX + 1, tally.maxY - tally.minY + 1);
    return result;
}

FillResult SeedFill(cv::Mat& image, cv::Size size, int seedX, int seedY, int level) {
    FillStack stack;
    return SeedFill(image, size, seedX, seedY, level, stack);
}

// The list is cleared and finder.image recorded even when the images are rejected. A seed needs
// pixel > threshold, but its fill takes pixels >= that threshold value, and a threshold of 0 fills
// at 1. Fills are bounded by the frame size, not by region, so a blob can reach past region.
int FindBlobs(SpotFinder& finder, cv::Mat& image, cv::Rect region, const cv::Mat& threshold) {
    finder.blobs.clear();
    finder.image = &image;
    if (!IsGrey(image) || !IsGrey(threshold)) {
        return 0;
    }
    const cv::Size fillSize(finder.width, finder.height);
    const int width = std::min({image.cols, threshold.cols, finder.width});
    const int height = std::min({image.rows, threshold.rows, finder.height});
    const ScanBounds b = SeedBounds(region, width, height);
    if (b.empty()) {
        return 0;
    }
    for (int y = b.y0; y <= b.y1; ++y) {
        const uint8_t* pixels = image.ptr<uint8_t>(y);
        const uint8_t* levels = threshold.ptr<uint8_t>(y);
        int x = b.x0;
        while (x <= b.x1) {
#if CV_SIMD
            // Most of a frame is below threshold: skip it a vector at a time.
            constexpr int lanes = cv::v_uint8::nlanes;
            // Compares one vector of pixels with their thresholds as unsigned bytes and skips
            // blocks in which none is above. The scalar loop then handles at most one vector's
            // width, or a tail shorter than a vector.
            while (x + lanes - 1 <= b.x1 &&
                   !cv::v_check_any(cv::v_load(pixels + x) > cv::v_load(levels + x))) {
                x += lanes;
            }
            const int end = std::min(b.x1, x + lanes - 1);
#else
            const int end = b.x1;
#endif
            for (; x <= end; ++x) {
                if (pixels[x] > levels[x]) {
                    const FillResult fill = SeedFill(image, fillSize, x, y, levels[x], finder.stack);
                    // A region under minArea is still zeroed, so it is gone for later scans. A new
                    // blob's distance and keep start at 0.
                    if (fill.area >= finder.minArea) {
                        finder.blobs.push_back({fill.rect, fill.area, 0.f, 0});
                    }
                }
            }
        }
    }
    return static_cast<int>(finder.blobs.size());
}

// Ranks regions by bounding-box area, not pixel count, and the first of equal areas wins. With a
// seed of 200 beside pixels of 150, those 150s are not taken; when they are above level, they seed
// a region of their own later in the scan. The blob list is not touched.
cv::Rect LargestBrightRegion(SpotFinder& finder, cv::Mat& image, cv::Rect region, int level) {
    cv::Rect best(0, 0, 0, 0);
    if (!IsGrey(image)) {
        return best;
    }
    const cv::Size fillSize(finder.width, finder.height);
    const ScanBounds b =
        SeedBounds(region, std::min(image.cols, finder.width), std::min(image.rows, finder.height));
    if (b.empty()) {
        return best;
    }
    int64_t bestArea = 0;
    for (int y = b.y0; y <= b.y1; ++y) {
        uint8_t* pixels = image.ptr<uint8_t>(y);
        for (int x = b.x0; x <= b.x1; ++x) {
            // A black pixel starts no region, whatever the level: filled at its own value it
            // would take nothing itself yet spread into the bright line below it.
            if (static_cast<int>(pixels[x]) > level && pixels[x] > 0) {
                const FillResult fill = SeedFill(image, fillSize, x, y, pixels[x], finder.stack);
                const int64_t area = static_cast<int64_t>(fill.rect.width) * fill.rect.height;
                if (area > bestArea) {
                    bestArea = area;
                    best = fill.rect;
                }
            }
        }
    }
    return best;
}

// Grown boxes are half-open and must overlap by a pixel, so blobs join when their gap is under 2 x
// margin. With margin 3, rects (0,0,10,10) and (15,0,5,5) have a 5-pixel gap, grow to -3...13 and
// 12...23 across, and merge into (0,0,20,10).
int MergeNearBlobs(BlobList& blobs, int margin) {
    if (margin <= 0 || blobs.size() < 2) {
        return static_cast<int>(blobs.size());
    }
    struct Box {
        int l, t, r, b;
    };
    const auto grown = [margin](const cv::Rect& r) {
        return Box{r.x - margin, r.y - margin, r.x + r.width + margin, r.y + r.height + margin};
    };
    // The list is worked in place: [0, done) holds finished groups, [done, end) the pending
    // blobs in their original order.
    size_t done = 0;
    size_t end = blobs.size();
    while (done < end) {
        if (end - done == 1) {
            ++done;  // a last lone blob stays as it is
            break;
        }
        // A group takes one pass over the pending blobs, and its box grows as blobs join. A blob
        // passed over before that growth is not rechecked here and stays pending for a later
        // group. The merged blob keeps the first blob's distance and keep, and the areas are
        // summed.
        Blob group = blobs[done];
        Box box = grown(group.rect);
        size_t kept = done + 1;
        for (size_t i = done + 1; i < end; ++i) {
            const Box other = grown(blobs[i].rect);
            const bool overlaps = std::min(box.r, other.r) - std::max(box.l, other.l) > 0 &&
                                  std::min(box.b, other.b) - std::max(box.t, other.t) > 0;
            if (overlaps) {
                box = {std::min(box.l, other.l), std::min(box.t, other.t), std::max(box.r, other.r),
                       std::max(box.b, other.b)};
                group.area += blobs[i].area;
            } else {
                blobs[kept++] = blobs[i];
            }
        }
        end = kept;
        group.rect = cv::Rect(box.l + margin, box.t + margin, box.r - box.l - 2 * margin,
                              box.b - box.t - 2 * margin);
        blobs[done++] = group;
    }
    blobs.resize(done);
    return static_cast<int>(blobs.size());
}

int KeepFlagged(BlobList& blobs) {
    blobs.erase(std::remove_if(blobs.begin(), blobs.end(), [](const Blob& b) { return b.keep == 0; }),
                blobs.end());
    return static_cast<int>(blobs.size());
}

// Distance is squared, from the previous centroid to the blob rect's centre; the previous rect is
// read half-open. When no blob is inside, every keep is 0 and every blob stays. The stable sort
// keeps list order for equal distances.
int RankByDistance(BlobList& blobs, const SpotRecord& previous) {
    const cv::Rect& p = previous.rect;
    int inside = 0;
    for (Blob& blob : blobs) {
        const float cx = static_cast<float>(blob.rect.x) + static_cast<float>(blob.rect.width) * 0.5f;
        const float cy = static_cast<float>(blob.rect.y) + static_cast<float>(blob.rect.height) * 0.5f;
        const float dx = previous.centroid.x - cx;
        const float dy = previous.centroid.y - cy;
        blob.distance = dx * dx + dy * dy;
        const bool within = static_cast<float>(p.x) <= cx && cx < static_cast<float>(p.x + p.width) &&
                            static_cast<float>(p.y) <= cy && cy < static_cast<float>(p.y + p.height);
        blob.keep = within ? 1 : 0;
        inside += within ? 1 : 0;
    }
    if (inside > 0) {
        KeepFlagged(blobs);
    }
    if (blobs.size() >= 2) {
        std::stable_sort(blobs.begin(), blobs.end(),
                         [](const Blob& a, const Blob& b) { return a.distance < b.distance; });
    }
    return inside;
}

int LargestArea(const BlobList& blobs) {
    int best = -1;
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (best < 0 || blobs[i].area > blobs[static_cast<size_t>(best)].area) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Stops at the first blob beyond limit, so the list is read as sorted by distance. Returns -1 when
// the first blob is already beyond limit.
int LargestAreaWithin(const BlobList& blobs, float limit) {
    int best = -1;
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (blobs[i].distance > limit) {
            break;
        }
        if (best < 0 || blobs[i].area > blobs[static_cast<size_t>(best)].area) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

void KeepOnly(BlobList& blobs, int index) {
    if (blobs.size() < 2) {
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= blobs.size()) {
        index = 0;
    }
    blobs[0] = blobs[static_cast<size_t>(index)];
    blobs.resize(1);
}

// Only blobs with keep set take part. With no previous spot, the largest area wins. Otherwise a
// blob centred in the previous rect wins, nearest first. Failing that, the largest nearby blob
// wins, and failing that, the largest overall.
void SelectSpot(BlobList& blobs, const SpotRecord& previous) {
    if (KeepFlagged(blobs) <= 1) {
        return;
    }
    if (previous.blobCount < 1) {
        KeepOnly(blobs, LargestArea(blobs));
        return;
    }
    if (RankByDistance(blobs, previous) > 0) {
        KeepOnly(blobs, 0);
        return;
    }
    const float w = static_cast<float>(previous.rect.width);
    const float h = static_cast<float>(previous.rect.height);
    // The limit is a plain length but is compared with squared distances, which keeps the
    // search close to the previous spot.
    int index = LargestAreaWithin(blobs, 5.f * std::sqrt(w * w + h * h));
    if (index < 0) {
        index = LargestArea(blobs);
    }
    KeepOnly(blobs, index);
}

}  // namespace zp
