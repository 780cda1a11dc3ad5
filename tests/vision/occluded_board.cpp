/*
 * Renders a synthetic chessboard picture together with its ground truth. A flat checkerboard is
 * drawn at 48 pixels per cell inside a light margin. It is mapped by the homography from board
 * cell coordinates to the given outline into a 4x supersampled canvas, painted over with the
 * occluder polygons, then averaged down to picture size, blurred, noised and rounded to 8 bits.
 * The inner corners go through the same homography and are tagged hidden or clear from the picture
 * bounds and signed polygon distances. BoardOutline and PersonPolygon build the outline and
 * occluder polygons in picture pixels.
 */
#include "occluded_board.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace zp::test {

namespace {

constexpr int kSuper = 4;     // picture samples per pixel and axis
constexpr int kCellPx = 48;   // flat board pixels per cell
// Distance in picture pixels a corner must keep from every occluder outline and from the picture's
// edge to count as clear.
constexpr double kReach = 6.0;

// Flat board pixel a (centre) shows board point (a + 0.5) / kCellPx - margin, in cells.
cv::Matx33d FlatToBoard(double marginPx) {
    // Cell 0 begins at the flat pixel boundary marginPx, where the first rectangle starts: pixel
    // marginPx + 47 maps to 47.5 / 48 and the next pixel to 48.5 / 48, with the cell boundary 1.0
    // between them.
    return {1.0 / kCellPx, 0, (0.5 - marginPx) / kCellPx, 0, 1.0 / kCellPx, (0.5 - marginPx) / kCellPx, 0, 0, 1};
}

// Picture pixel x seen at supersampled pixel kSuper * x + (kSuper - 1) / 2.
cv::Matx33d PictureToFine() {
    // o = 1.5 because INTER_AREA later averages fine pixels 4x to 4x + 3 into picture pixel x, and
    // the centre of those fine pixels is 4x + 1.5.
    const double o = (kSuper - 1) / 2.0;
    return {static_cast<double>(kSuper), 0, o, 0, static_cast<double>(kSuper), o, 0, 0, 1};
}

}  // namespace

OccludedBoard RenderOccludedBoard(const OccludedScene& s) {
    const int cellsX = s.columns + 1;
    const int cellsY = s.rows + 1;
    // A margin of 0.6 cells gives 28.8, which rounds to 29 pixels. FlatToBoard gets this rounded
    // value, so the drawn cells and the mapping agree.
    const int marginPx = static_cast<int>(std::lround(s.margin * kCellPx));
    // With 7 x 5 inner corners this is 8 x 6 cells, 442 x 346 pixels, all light before the dark
    // cells are filled in.
    cv::Mat flat((cellsY * kCellPx) + 2 * marginPx, (cellsX * kCellPx) + 2 * marginPx, CV_8U, cv::Scalar(s.light));
    for (int j = 0; j < cellsY; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            // Cell (0, 0), the top left one, is dark.
            if ((i + j) % 2 == 0) {
                cv::rectangle(flat, cv::Rect(marginPx + i * kCellPx, marginPx + j * kCellPx, kCellPx, kCellPx),
                              cv::Scalar(s.dark), cv::FILLED);
            }
        }
    }
    // Listed in the same order as outline, because getPerspectiveTransform pairs the points by
    // index.
    const std::vector<cv::Point2f> boardCorners{{0.f, 0.f},
                                                {static_cast<float>(cellsX), 0.f},
                                                {static_cast<float>(cellsX), static_cast<float>(cellsY)},
                                                {0.f, static_cast<float>(cellsY)}};
    const std::vector<cv::Point2f> outline(s.outline.begin(), s.outline.end());
    const cv::Matx33d boardToPicture(cv::getPerspectiveTransform(boardCorners, outline));
    // Read right to left: flat pixel, then board cells, then picture pixels, then fine pixels.
    // warpPerspective inverts this forward map to sample flat for each fine pixel, and fine pixels
    // mapping outside flat get surround.
    const cv::Matx33d flatToFine = PictureToFine() * boardToPicture * FlatToBoard(marginPx);
    const cv::Size fineSize(s.imageSize.width * kSuper, s.imageSize.height * kSuper);
    cv::Mat fine;
    cv::warpPerspective(flat, fine, cv::Mat(flatToFine), fineSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar(s.surround));
    constexpr int kShift = 4;  // fixed-point bits for fillPoly
    for (const Occluder& o : s.occluders) {
        std::vector<cv::Point> fixedPoints;
        for (const cv::Point2f& p : o.polygon) {
            // Uses the same mapping as PictureToFine, times 16 for kShift fractional bits: picture
            // x 10 becomes (40 + 1.5) * 16 = 664.
            const double fx = (p.x * kSuper + (kSuper - 1) / 2.0) * (1 << kShift);
            const double fy = (p.y * kSuper + (kSuper - 1) / 2.0) * (1 << kShift);
            fixedPoints.emplace_back(static_cast<int>(std::lround(fx)), static_cast<int>(std::lround(fy)));
        }
        // Painted after the warp, so occluders cover board and surround alike, and later occluders
        // cover earlier ones. Their hard edges become intermediate grey in the area downsample.
        cv::fillPoly(fine, std::vector<std::vector<cv::Point>>{fixedPoints}, cv::Scalar(o.level), cv::LINE_8, kShift);
    }
    cv::Mat picture;
    // fine is exactly kSuper times the picture size, so each picture pixel is the mean of one 4 x
    // 4 block.
    cv::resize(fine, picture, s.imageSize, 0, 0, cv::INTER_AREA);
    // Kept as float so blur and noise are neither clipped nor rounded until the final conversion,
    // which saturates to 0 to 255.
    picture.convertTo(picture, CV_32F);
    if (s.blurSigma > 0.f) {
        cv::GaussianBlur(picture, picture, cv::Size(), s.blurSigma);
    }
    if (s.noiseSigma > 0.f) {
        cv::Mat noise(picture.size(), CV_32F);
        // Seeding from the scene makes the noise identical on every run.
        cv::RNG rng(s.seed);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, s.noiseSigma);
        picture += noise;
    }
    OccludedBoard out;
    picture.convertTo(out.image, CV_8U);

    std::vector<cv::Point2f> inner;
    for (int j = 1; j <= s.rows; ++j) {
        for (int i = 1; i <= s.columns; ++i) {
            inner.emplace_back(static_cast<float>(i), static_cast<float>(j));
        }
    }
    // The true corners use the same homography as the warp, at integer cell positions 1 to columns
    // and 1 to rows.
    cv::perspectiveTransform(inner, out.corners, cv::Mat(boardToPicture));
    for (const cv::Point2f& p : out.corners) {
        const double w = s.imageSize.width - 1;
        const double h = s.imageSize.height - 1;
        const bool inside = p.x >= 0 && p.y >= 0 && p.x <= w && p.y <= h;
        // Starts as the distance to the nearest picture edge; occluder distances can only lower
        // it.
        double nearest = std::min({static_cast<double>(p.x), static_cast<double>(p.y), w - p.x, h - p.y});
        bool covered = false;
        for (const Occluder& o : s.occluders) {
            const double d = cv::pointPolygonTest(o.polygon, p, true);  // positive inside
            // A corner lying exactly on an outline, where the distance is 0, counts as covered.
            covered = covered || d >= 0;
            nearest = std::min(nearest, std::abs(d));
        }
        out.hidden.push_back(!inside || covered);
        // A corner outside every occluder but within kReach of one, or of the picture edge, is
        // neither hidden nor clear.
        out.clear.push_back(inside && !covered && nearest > kReach);
    }
    return out;
}

std::array<cv::Point2f, 4> BoardOutline(int columns, int rows, cv::Point2f centre, float cell, float rotationDeg,
                                        float keystone) {
    // Half sizes span columns + 1 cells: 7 columns at 30 pixels give 120, and 5 rows give 90.
    const float hw = 0.5f * cell * static_cast<float>(columns + 1);
    const float hh = 0.5f * cell * static_cast<float>(rows + 1);
    // A keystone of 0.08 makes the top half width 110.4.
    const float top = hw * (1.f - keystone);
    const std::array<cv::Point2f, 4> flat{cv::Point2f(-top, -hh), cv::Point2f(top, -hh), cv::Point2f(hw, hh),
                                          cv::Point2f(-hw, hh)};
    // Because y points down, a positive angle turns the board clockwise on screen.
    const float a = rotationDeg * static_cast<float>(CV_PI / 180.0);
    const float c = std::cos(a);
    const float sn = std::sin(a);
    std::array<cv::Point2f, 4> out{};
    for (size_t k = 0; k < 4; ++k) {
        out[k] = centre + cv::Point2f(c * flat[k].x - sn * flat[k].y, sn * flat[k].x + c * flat[k].y);
    }
    return out;
}

std::vector<cv::Point2f> PersonPolygon(cv::Point2f feet, float height) {
    const float u = height / 8.f;  // the head is one eighth of the height
    // Left side, from the foot up to the neck.
    std::vector<cv::Point2f> body{{feet.x - 1.1f * u, feet.y},       {feet.x - 1.2f * u, feet.y - 4.5f * u},
                                  {feet.x - 1.4f * u, feet.y - 6.2f * u}, {feet.x - 0.6f * u, feet.y - 6.8f * u},
                                  {feet.x - 0.3f * u, feet.y - 6.9f * u}};
    // The head: a circle on the neck.
    const cv::Point2f head(feet.x, feet.y - 7.5f * u);
    for (int k = 0; k <= 12; ++k) {
        // From below left over the top to below right.
        const float a = static_cast<float>(CV_PI) * (0.75f + 1.5f * static_cast<float>(k) / 12.f);
        // Radii are 0.55u across and 0.6u down. As y points down, k = 6 (a = 1.5 pi) is the top of
        // the head, 0.6u above its centre.
        body.emplace_back(head.x + 0.55f * u * std::cos(a), head.y + 0.6f * u * std::sin(a));
    }
    // Mirrors the left side from the neck down to the foot. fillPoly closes the outline back to
    // the left foot, giving 23 points in all.
    body.insert(body.end(), {{feet.x + 0.3f * u, feet.y - 6.9f * u}, {feet.x + 0.6f * u, feet.y - 6.8f * u},
                             {feet.x + 1.4f * u, feet.y - 6.2f * u}, {feet.x + 1.2f * u, feet.y - 4.5f * u},
                             {feet.x + 1.1f * u, feet.y}});
    return body;
}

}  // namespace zp::test
