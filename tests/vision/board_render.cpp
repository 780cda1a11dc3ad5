/*
 * Renders grey chessboard pictures whose true inner-corner positions are known. A homography built
 * from the scene's pose carries board-plane points into undistorted pixels. Every pixel is the
 * average of 4 x 4 subsamples read back through the inverse homography from BoardValue. The
 * effects follow in a fixed order: barrel distortion through a remap, vignetting, blur, seeded
 * noise, conversion to 8 bits and an optional JPEG round trip. The true corners go forward through
 * the same homography and then through Distort, the numerical inverse of the remap's Undistort, so
 * they land where the distorted picture shows them.
 */
#include "board_render.h"

#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace zp::test {

namespace {

// Four per axis gives 16 samples per pixel, which anti-aliases cell edges so corners sit at
// sub-pixel positions.
constexpr int kSuper = 4;  // subsamples per pixel and axis

// Board plane (cell units, inner corner (i, j) at (i + 1, j + 1)) to undistorted image pixels.
cv::Matx33d BoardToImage(const BoardScene& s) {
    // The board, margin excluded, is one cell wider than its inner corners. The default 7 x 5
    // corners give bw 8 and bh 6.
    const double bw = s.columns + 1;
    const double bh = s.rows + 1;
    // Centre the board, tilt it about its centre (a pinhole at distance f), rotate and scale.
    const double f = 4.0 * std::max(bw, bh);
    const cv::Matx33d centreBoard(1, 0, -bw / 2, 0, 1, -bh / 2, 0, 0, 1);
    const double cx = std::cos(s.tiltY), sx = std::sin(s.tiltY);
    const double cy = std::cos(s.tiltX), sy = std::sin(s.tiltX);
    // Plane points (x, y, 0) rotated about y then x, moved to depth f, projected with focal f.
    const cv::Matx33d ry(cx, 0, sx, 0, 1, 0, -sx, 0, cx);
    const cv::Matx33d rx(1, 0, 0, 0, cy, -sy, 0, sy, cy);
    const cv::Matx33d r = rx * ry;
    // Rows 0 and 1 scale the rotated plane by f. The third row is depth: r(2,0)x + r(2,1)y + f.
    // With no tilt, r is the identity, this matrix is f times the identity, and it drops out after
    // the divide.
    const cv::Matx33d project(f * r(0, 0), f * r(0, 1), 0, f * r(1, 0), f * r(1, 1), 0, r(2, 0), r(2, 1), f);
    const double c = std::cos(s.rotation), sn = std::sin(s.rotation);
    const cv::Matx33d place(s.cell * c, -s.cell * sn, s.centre.x, s.cell * sn, s.cell * c, s.centre.y, 0, 0, 1);
    // Without tilt, corner (1, 1) goes to (-3, -2), then to (-90, -60) at cell 30, then to (70,
    // 60) at the default centre (160, 120).
    return place * project * centreBoard;
}

cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
    const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1.0);
    // The homogeneous divide. A point whose depth row is zero has no image.
    return {v[0] / v[2], v[1] / v[2]};
}

// Barrel distortion as a map from distorted to undistorted pixels.
cv::Point2d Undistort(const BoardScene& s, cv::Point2d p) {
    const double cx = (s.imageSize.width - 1) / 2.0;
    const double cy = (s.imageSize.height - 1) / 2.0;
    // Radii are normalised by the half diagonal, about 199.3 for 320 x 240, so the image corners
    // sit at r² = 1 and are scaled by 1 + distortion.
    const double norm = std::hypot(cx, cy);
    const double x = (p.x - cx) / norm;
    const double y = (p.y - cy) / norm;
    const double k = 1.0 + s.distortion * (x * x + y * y);
    return {cx + x * k * norm, cy + y * k * norm};
}

cv::Point2d Distort(const BoardScene& s, cv::Point2d u) {
    cv::Point2d p = u;
    // Repeats p += u - Undistort(p) up to 50 times. It converges while Undistort stays close to
    // the identity, as it does for mild distortion.
    for (int i = 0; i < 50; ++i) {  // fixed point: p + (u - Undistort(p))
        const cv::Point2d e = u - Undistort(s, p);
        p += e;
        if (std::hypot(e.x, e.y) < 1e-9) {
            break;
        }
    }
    return p;
}

double BoardValue(const BoardScene& s, cv::Point2d b) {
    const double bw = s.columns + 1;
    const double bh = s.rows + 1;
    // The hidden patch is tested first, so it covers cells and margin alike. An empty rect hides
    // nothing.
    if (s.hidden.area() > 0 && s.hidden.contains(cv::Point2f(static_cast<float>(b.x), static_cast<float>(b.y)))) {
        return s.hiddenLevel;
    }
    if (b.x >= 0 && b.y >= 0 && b.x < bw && b.y < bh) {
        // floor keeps the parity right for fractional coordinates. Cell (0, 0) has an even sum and
        // is dark.
        const int a = static_cast<int>(std::floor(b.x)) + static_cast<int>(std::floor(b.y));
        return (a % 2 == 0) ? s.dark : s.light;
    }
    // The margin is given in cells on every side and is drawn in the light level.
    if (b.x >= -s.margin && b.y >= -s.margin && b.x < bw + s.margin && b.y < bh + s.margin) {
        return s.light;
    }
    return s.surround;
}

}  // namespace

RenderedBoard RenderBoard(const BoardScene& s) {
    const cv::Matx33d toImage = BoardToImage(s);
    const cv::Matx33d toBoard = toImage.inv();
    // Undistorted picture, supersampled, at a margin large enough for the distortion remap.
    cv::Mat clean(s.imageSize, CV_32F);
    for (int y = 0; y < clean.rows; ++y) {
        for (int x = 0; x < clean.cols; ++x) {
            double sum = 0;
            for (int j = 0; j < kSuper; ++j) {
                for (int i = 0; i < kSuper; ++i) {
                    // Subsamples at offsets of ±0.125 and ±0.375 from the pixel centre, which sits
                    // at the integer coordinate.
                    const cv::Point2d p(x - 0.5 + (i + 0.5) / kSuper, y - 0.5 + (j + 0.5) / kSuper);
                    sum += BoardValue(s, Apply(toBoard, p));
                }
            }
            clean.at<float>(y, x) = static_cast<float>(sum / (kSuper * kSuper));
        }
    }
    cv::Mat picture = clean;
    if (s.distortion != 0.f) {
        cv::Mat mapX(s.imageSize, CV_32F);
        cv::Mat mapY(s.imageSize, CV_32F);
        for (int y = 0; y < s.imageSize.height; ++y) {
            for (int x = 0; x < s.imageSize.width; ++x) {
                const cv::Point2d u = Undistort(s, cv::Point2d(x, y));
                mapX.at<float>(y, x) = static_cast<float>(u.x);
                mapY.at<float>(y, x) = static_cast<float>(u.y);
            }
        }
        // For each output pixel, the maps give the undistorted position to sample in clean. Points
        // taken from beyond its edge repeat the border.
        cv::remap(clean, picture, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    }
    if (s.vignetting > 0.f) {
        const double cx = (s.imageSize.width - 1) / 2.0;
        const double cy = (s.imageSize.height - 1) / 2.0;
        const double norm = cx * cx + cy * cy;
        for (int y = 0; y < picture.rows; ++y) {
            for (int x = 0; x < picture.cols; ++x) {
                const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / norm;
                // r2 is 0 at the centre and 1 at the corners, so vignetting 0.2 darkens the
                // corners by a fifth.
                picture.at<float>(y, x) *= static_cast<float>(1.0 - s.vignetting * r2);
            }
        }
    }
    if (s.blurSigma > 0.f) {
        // An empty kernel size lets OpenCV derive the kernel from sigma. The blur works on floats,
        // before rounding.
        cv::GaussianBlur(picture, picture, cv::Size(), s.blurSigma);
    }
    if (s.noiseSigma > 0.f) {
        cv::Mat noise(picture.size(), CV_32F);
        // The fixed seed makes the same scene give the same noise each time.
        cv::RNG rng(s.seed);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, s.noiseSigma);
        picture += noise;
    }
    RenderedBoard out;
    // Converts to 8 bits, rounding and saturating values that noise or cubic interpolation pushed
    // outside 0 to 255.
    picture.convertTo(out.image, CV_8U);
    if (s.jpegQuality > 0) {
        std::vector<uchar> bytes;
        cv::imencode(".jpg", out.image, bytes, {cv::IMWRITE_JPEG_QUALITY, s.jpegQuality});
        // The picture is encoded and decoded again, so the JPEG artefacts end up in the pixels.
        out.image = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
    }
    for (int j = 0; j < s.rows; ++j) {
        for (int i = 0; i < s.columns; ++i) {
            const cv::Point2d b(i + 1, j + 1);
            // The true corner goes forward through the homography and is then moved into the
            // distorted picture. Corners are listed row by row, in the same order as the loops.
            const cv::Point2d p = Distort(s, Apply(toImage, b));
            out.corners.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
            // Inside uses pixel-centre coordinates, 0 to size - 1. Covered repeats BoardValue's
            // patch test, so a corner under the patch counts as not visible.
            const bool inside = p.x >= 0 && p.y >= 0 && p.x <= s.imageSize.width - 1 && p.y <= s.imageSize.height - 1;
            const bool covered = s.hidden.area() > 0 && s.hidden.contains(cv::Point2f(static_cast<float>(b.x), static_cast<float>(b.y)));
            out.visible.push_back(inside && !covered);
        }
    }
    return out;
}

RenderedBoard RenderLitCorner(cv::Size imageSize, cv::Point2f corner, float cell, float rotation) {
    const double c = std::cos(rotation), s = std::sin(rotation);
    cv::Mat picture(imageSize, CV_8U);
    for (int y = 0; y < imageSize.height; ++y) {
        for (int x = 0; x < imageSize.width; ++x) {
            double sum = 0;
            for (int j = 0; j < kSuper; ++j) {
                for (int i = 0; i < kSuper; ++i) {
                    const double dx = x - 0.5 + (i + 0.5) / kSuper - corner.x;
                    const double dy = y - 0.5 + (j + 0.5) / kSuper - corner.y;
                    // Rotates the offset into the corner's frame and scales it to cells. u and v
                    // span ±1 over the two cells around the corner.
                    const double u = (c * dx + s * dy) / cell;
                    const double v = (-s * dx + c * dy) / cell;
                    // Lit only where u and v share a sign. This gives the two diagonally opposite
                    // cells that touch at the corner; the rest is dark.
                    const bool lit = std::abs(u) < 1 && std::abs(v) < 1 && (u >= 0) == (v >= 0);
                    sum += lit ? 230 : 20;
                }
            }
            picture.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(sum / (kSuper * kSuper));
        }
    }
    // One corner, always marked visible, even when it lies outside the image.
    return {picture, {corner}, {true}};
}

}  // namespace zp::test
