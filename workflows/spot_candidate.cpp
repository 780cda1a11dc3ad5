/*
 * Near blobs are merged, and then each blob is tested for band shape and surroundings, with the
 * result stored in its keep flag. SelectSpot then works on the list together with the previous
 * spot. The front blob that is left is chosen, and its grown, clipped rectangle goes into current.
 */
#include "workflows/spot_candidate.h"

#include "vision/spot_shape.h"

namespace zp {

std::optional<cv::Rect> ChooseCandidate(const FrameRecord& frame, SpotFinder& finder, const ParamRecord& param,
                                        int channel, SpotRecord& current, const SpotRecord& previous,
                                        const EdgeRect& bounds) {
    BlobList& blobs = finder.blobs;
    if (blobs.empty()) return std::nullopt;
    MergeNearBlobs(blobs, param.dilateCount);
    for (Blob& blob : blobs) {
        // current.rect is set for each blob because the tests read current. The last blob's rect
        // and spans stay in current after the loop.
        current.rect = blob.rect;
        const BandResult band = BandTest(frame, channel, param.spotMaxBand, current.rect);
        current.spans = band.spans;
        blob.keep = (band.pass && !ProbeSurroundings(frame, channel, current, param.noiseRatio, param.noiseThres)) ? 1 : 0;
    }
    SelectSpot(blobs, previous);
    if (blobs.empty()) return std::nullopt;
    const cv::Rect chosen = blobs.front().rect;
    // For example, (10, 20, 6, 5) grows to (8, 18, 10, 9) before clipping.
    const cv::Rect grown{chosen.x - 2, chosen.y - 2, chosen.width + 4, chosen.height + 4};
    current.rect = grown & bounds.ToRect();
    if (current.rect.empty()) current.rect = {0, 0, 0, 0};
    return chosen;
}

}  // namespace zp
