// The per-frame tracking chain side by side with the memory-bound floor (reading the tracking
// channel and the threshold once) and a baseline made of OpenCV calls.
#include <benchmark/benchmark.h>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "tracking_frame.h"
#include "vision/extract_channel.h"
#include "vision/image_ops.h"
#include "vision/spot_finder.h"
#include "vision/spot_shape.h"

namespace zp::bench {

TrackingFrame MakeTrackingFrame() {
    TrackingFrame t;
    cv::RNG rng(11);
    t.frame.create(240, 320, CV_8UC3);
    rng.fill(t.frame, cv::RNG::UNIFORM, 15, 45);
    // The pen: a bright disc with a soft edge in the red channel.
    cv::circle(t.frame, {201, 87}, 4, cv::Scalar(60, 90, 250), cv::FILLED, cv::LINE_AA);
    // Stray single bright pixels and a small reflection.
    for (int i = 0; i < 6; ++i) {
        t.frame.at<cv::Vec3b>(rng.uniform(0, 240), rng.uniform(0, 320)) = cv::Vec3b(40, 40, 200);
    }
    cv::rectangle(t.frame, cv::Rect(40, 180, 3, 2), cv::Scalar(50, 50, 190), cv::FILLED);

    BitmapInfoHeader header;
    header.biWidth = 320;
    header.biHeight = 240;
    header.biBitCount = 24;
    ResizeFrameRecord(t.record, header);
    t.record.trackingRoi = t.record.fullRect;
    SetColourData(t.record, t.frame.data, static_cast<int>(t.frame.step[0]));
    // The threshold of a background that never went above 45, gap 100, limit 240.
    cv::Mat background(240, 320, CV_8UC1, cv::Scalar(45));
    t.record.threshold.setTo(0);
    BuildThresholdImage(t.record, background, 100, 240);
    return t;
}

namespace {

void TrackingChain(benchmark::State& state) {
    TrackingFrame t = MakeTrackingFrame();
    FrameRecord& r = t.record;
    SpotFinder finder;
    SetFrameSize(finder, r.work);
    finder.minArea = 1;
    SpotRecord previous;
    previous.blobCount = 1;
    previous.rect = {196, 82, 10, 10};
    previous.centroid = {201.f, 87.f};
    for (auto _ : state) {
        ExtractChannel(r.colour, r.work, kTrackingChannel, r.trackingRoi);
        FindBlobs(finder, r.work, r.trackingRoi, r.threshold);
        MergeNearBlobs(finder.blobs, 3);
        for (Blob& blob : finder.blobs) {
            SpotRecord probe;
            probe.rect = blob.rect;
            const bool thin = BandTest(r, kTrackingChannel, 20, blob.rect).pass;
            const bool inBrightSurroundings = ProbeSurroundings(r, kTrackingChannel, probe, 100, 4);
            blob.keep = (thin && !inBrightSurroundings) ? 1 : 0;
        }
        SelectSpot(finder.blobs, previous);
        benchmark::DoNotOptimize(finder.blobs.data());
        benchmark::ClobberMemory();
    }
    if (finder.blobs.size() != 1 || finder.blobs[0].rect.x > 201 || finder.blobs[0].rect.x + finder.blobs[0].rect.width < 201) {
        state.SkipWithError("the chain did not find the pen spot");
    }
}
BENCHMARK(TrackingChain);

// Reads every tracking-channel byte of the frame and every threshold byte once, counting the
// pixels above threshold: no search can do less.
void MemoryFloor(benchmark::State& state) {
    TrackingFrame t = MakeTrackingFrame();
    const FrameRecord& r = t.record;
    for (auto _ : state) {
        int above = 0;
        for (int y = 0; y < r.height; ++y) {
            const uint8_t* c = r.colour.ptr<uint8_t>(y);
            const uint8_t* th = r.threshold.ptr<uint8_t>(y);
            int x = 0;
#if CV_SIMD
            constexpr int lanes = cv::v_uint8::nlanes;
            // Per-lane counts stay below 256: a row has at most 320 / lanes steps.
            cv::v_uint8 counts = cv::vx_setzero_u8();
            const cv::v_uint8 one = cv::vx_setall_u8(1);
            for (; x + lanes <= r.width; x += lanes) {
                cv::v_uint8 b, g, red;
                cv::v_load_deinterleave(c + 3 * x, b, g, red);
                counts += (red > cv::v_load(th + x)) & one;
            }
            cv::v_uint16 low, high;
            cv::v_expand(counts, low, high);
            above += static_cast<int>(cv::v_reduce_sum(low + high));
#endif
            for (; x < r.width; ++x) {
                above += c[3 * x + kTrackingChannel] > th[x] ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(above);
    }
}
BENCHMARK(MemoryFloor);

void OpenCvBaseline(benchmark::State& state) {
    TrackingFrame t = MakeTrackingFrame();
    const FrameRecord& r = t.record;
    cv::Mat channel, mask, labels, stats, centroids;
    for (auto _ : state) {
        cv::extractChannel(r.colour(r.trackingRoi), channel, kTrackingChannel);
        cv::compare(channel, r.threshold(r.trackingRoi), mask, cv::CMP_GT);
        const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(OpenCvBaseline);

}  // namespace
}  // namespace zp::bench
