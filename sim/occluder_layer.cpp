/*
 * Builds each occluder's coverage mask once, then lays the masks over rendered frames. The
 * constructor brings each polygon into camera pixels: screen polygons are densified and projected,
 * and camera polygons are scaled from the lens size to the frame. It then fills the polygon on a
 * supersampled grid, area-averages it down to the frame and optionally blurs it, keeping masks_
 * index-aligned with occluders_. Apply blends the occluders standing at a time over the radiance
 * in list order, and Cover takes the per-pixel maximum of the active masks.
 */
#include "sim/occluder_layer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace zp::sim {

namespace {

// fillPoly's shift: vertices carry 4 fractional bits, 1/16 of a fine pixel.
constexpr int kFixedBits = 4;
// Screen polygon edges are cut into pieces this long (desktop pixels) before projection, so
// that the lens bends them as it bends the picture.
constexpr double kEdgeStep = 4.0;

// Camera positions of a screen polygon, edges densified; empty when part of it lies behind the
// camera.
std::vector<cv::Point2d> ProjectPolygon(const CameraGeometry& g, const std::vector<cv::Point2d>& polygon) {
    std::vector<cv::Point2d> dense;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const cv::Point2d a = polygon[k];
        const cv::Point2d b = polygon[(k + 1) % polygon.size()];
        // A 10-pixel edge becomes ceil(10 / 4) = 3 pieces, starting at a, 1/3 and 2/3 of the way
        // along. b starts the next edge, and the last edge wraps back to the first point.
        const int pieces = std::max(1, static_cast<int>(std::ceil(cv::norm(b - a) / kEdgeStep)));
        for (int i = 0; i < pieces; ++i) {
            dense.push_back(a + (b - a) * (static_cast<double>(i) / pieces));
        }
    }
    for (const cv::Point2d& p : dense) {
        // An empty result gives CoverageMask fewer than 3 points, so it fills nothing and the
        // occluder hides nothing.
        if (ScreenPointDepth(g, p) <= 0.0) return {};
    }
    return ProjectScreenPoints(g, dense);
}

cv::Mat CoverageMask(const std::vector<cv::Point2d>& camera, cv::Size frame, int supersample, double blurSigma) {
    const cv::Size fineSize(frame.width * supersample, frame.height * supersample);
    cv::Mat fine(fineSize, CV_8U, cv::Scalar(0));
    std::vector<cv::Point> points;
    const double scale = supersample * static_cast<double>(1 << kFixedBits);
    // Puts a camera pixel centre on the centre of its supersample block: with supersample 3, x =
    // 10 becomes 10 * 48 + 16 = 496, which is fine pixel 31, the middle of 30 to 32.
    const double offset = (supersample - 1) / 2.0 * (1 << kFixedBits);
    for (const cv::Point2d& p : camera) {
        // Far outside the picture the fixed-point numbers would overflow; the clamp keeps the
        // polygon's shape where it is seen.
        const double x = std::clamp(p.x, -4.0 * frame.width, 5.0 * frame.width);
        const double y = std::clamp(p.y, -4.0 * frame.height, 5.0 * frame.height);
        points.emplace_back(static_cast<int>(std::lround(x * scale + offset)),
                            static_cast<int>(std::lround(y * scale + offset)));
    }
    if (points.size() >= 3) {
        cv::fillPoly(fine, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255), cv::LINE_8, kFixedBits);
    }
    cv::Mat mask;
    // Area averaging turns the share of filled fine pixels into an 8-bit coverage.
    cv::resize(fine, mask, frame, 0, 0, cv::INTER_AREA);
    mask.convertTo(mask, CV_32F, 1.0 / 255.0);
    if (blurSigma > 0.0) {
        // Replicated borders keep an occluder that reaches the frame edge fully covering there.
        cv::GaussianBlur(mask, mask, cv::Size(0, 0), blurSigma, blurSigma, cv::BORDER_REPLICATE);
    }
    return mask;
}

}  // namespace

OccluderLayer::OccluderLayer(const std::vector<Occluder>& occluders, const CameraGeometry& geometry,
                             cv::Size lensSize, int supersample, double blurSigma)
    : occluders_(occluders) {
    const cv::Size frame = geometry.frameSize;
    const double sx = lensSize.width > 0 ? static_cast<double>(frame.width) / lensSize.width : 1.0;
    const double sy = lensSize.height > 0 ? static_cast<double>(frame.height) / lensSize.height : 1.0;
    for (const Occluder& o : occluders_) {
        std::vector<cv::Point2d> camera;
        if (o.space == OccluderSpace::Screen) {
            camera = ProjectPolygon(geometry, o.polygon);
        } else {
            for (const cv::Point2d& p : o.polygon) camera.emplace_back(p.x * sx, p.y * sy);
        }
        masks_.push_back(CoverageMask(camera, frame, std::max(1, supersample), blurSigma));
    }
}

void OccluderLayer::Apply(cv::Mat& radiance, double seconds, double ambient) const {
    for (std::size_t k = 0; k < occluders_.size(); ++k) {
        // Later occluders blend over earlier ones, so list order decides what shows where they
        // overlap.
        if (!occluders_[k].ActiveAt(seconds) || masks_[k].size() != radiance.size()) continue;
        const float level = static_cast<float>(occluders_[k].brightness + ambient);
        for (int y = 0; y < radiance.rows; ++y) {
            auto* row = radiance.ptr<cv::Vec3f>(y);
            const float* cover = masks_[k].ptr<float>(y);
            for (int x = 0; x < radiance.cols; ++x) {
                const float c = cover[x];
                if (c <= 0.f) continue;
                for (int ch = 0; ch < 3; ++ch) row[x][ch] = (1.f - c) * row[x][ch] + c * level;
            }
        }
    }
}

cv::Mat OccluderLayer::Cover(double seconds) const {
    cv::Mat cover;
    for (std::size_t k = 0; k < occluders_.size(); ++k) {
        if (!occluders_[k].ActiveAt(seconds)) continue;
        if (cover.empty()) {
            cover = masks_[k].clone();
        } else {
            // Overlaps take the maximum, not the sum, so the share stays within 0 to 1; the clone
            // above leaves masks_ untouched.
            cv::max(cover, masks_[k], cover);
        }
    }
    return cover;
}

}  // namespace zp::sim
