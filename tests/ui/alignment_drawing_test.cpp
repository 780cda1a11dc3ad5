// Every pattern kind drawn into an image: the colour at the centre of every cell and at the
// background must be what the camera is meant to see there.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "board/alignment_pattern.h"
#include "ui/alignment_painter.h"
#include "ui/corner_panel_painter.h"

namespace zp {
namespace {

// For Format_RGB32 images QImage::pixel returns the colour with the alpha byte at 0xFF, so these
// constants include full alpha to compare equal.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kLightGrey = 0xFFC0C0C0;

class DrawingFixture : public ::testing::Test {
protected:
    // The board is laid out once for the whole fixture; each test changes only patternKind,
    // cornerIndex or quadrantFill before it draws.
    DrawingFixture() : image(1024, 768, QImage::Format_RGB32) {
        pattern.Layout({0, 0, 100, 100, 0}, {0, 0, 1024, 768, 19, 19, 1, 16});
    }

    // Filling with magenta first means a pixel the painter never touches stays magenta and cannot
    // pass for white, black or grey; PlainScreens relies on this for an unknown kind.
    void Render(int kind, bool dimmed = false) {
        pattern.patternKind = kind;
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setBrush(Qt::magenta);  // the painter's own state must not leak into the pattern
        AlignmentPainter().Draw(painter, pattern, image.rect(), QPoint(0, 0), dimmed);
    }

    // Cell (i, j) runs from node (i, j) to node (i + 1, j + 1), so the midpoint of those two node
    // positions samples the cell's centre, away from its borders.
    QRgb CellCentre(int i, int j) const {
        const cv::Point a = pattern.NodePosition(i, j);
        const cv::Point b = pattern.NodePosition(i + 1, j + 1);
        return image.pixel((a.x + b.x) / 2, (a.y + b.y) / 2);
    }

    // Expected colour of each cell for the kind; background colour outside the board.
    template <typename CellColour>
    void ExpectCells(CellColour colourOf, QRgb background) {
        // Both loops include their upper bound, so colourOf is asked about Columns() + 1 by Rows()
        // + 1 cells.
        for (int j = 0; j <= pattern.Rows(); ++j) {
            for (int i = 0; i <= pattern.Columns(); ++i) {
                EXPECT_EQ(CellCentre(i, j), colourOf(i, j)) << "kind " << pattern.patternKind << " cell " << i << ","
                                                            << j;
            }
        }
        // Outside the board: the band above it, and the right and bottom margins.
        EXPECT_EQ(image.pixel(512, 40), background);
        EXPECT_EQ(image.pixel(5, 400), background);
        EXPECT_EQ(image.pixel(1020, 760), background);
    }

    AlignmentPattern pattern;
    QImage image;
};

TEST_F(DrawingFixture, ChessboardKinds) {
    // Kinds 0 and 3 draw the same chessboard: a cell is black when i + j is odd, for example (1,
    // 0), and white otherwise, for example (0, 0).
    for (int kind : {0, 3}) {
        Render(kind);
        ExpectCells([](int i, int j) { return (i + j) % 2 == 1 ? kBlack : kWhite; }, kWhite);
    }
    // Dimming turns the black cells light grey and leaves the white cells and the background
    // unchanged.
    Render(0, true);
    ExpectCells([](int i, int j) { return (i + j) % 2 == 1 ? kLightGrey : kWhite; }, kWhite);
}

TEST_F(DrawingFixture, PlainScreens) {
    Render(1);
    ExpectCells([](int, int) { return kWhite; }, kWhite);
    Render(2);
    ExpectCells([](int, int) { return kBlack; }, kBlack);
    Render(9);  // an unknown kind draws nothing
    // The magenta from Render's fill survives at the image centre because nothing was drawn.
    EXPECT_EQ(image.pixel(512, 400), QColor(Qt::magenta).rgb());
}

TEST_F(DrawingFixture, SingleCorner) {
    // Each corner index maps to m = corner % 7 and n = corner / 7, so 17 gives (3, 2) and 34 gives
    // (6, 4).
    for (int corner : {0, 17, 34}) {
        pattern.cornerIndex = corner;
        Render(4);
        const int m = corner % 7;
        const int n = corner / 7;
        ExpectCells(
            [m, n](int i, int j) {
                // Only the four cells that touch the corner show the chessboard, and only the
                // odd-parity ones are white; for corner 0 these are (1, 0) and (0, 1).
                const bool around = (i == m || i == m + 1) && (j == n || j == n + 1);
                return around && (i + j) % 2 == 1 ? kWhite : kBlack;
            },
            kBlack);
    }
    // With no corner selected, kind 4 leaves every cell and the background black.
    pattern.cornerIndex = kNoCorner;
    Render(4);
    ExpectCells([](int, int) { return kBlack; }, kBlack);
}

TEST_F(DrawingFixture, QuadrantsOfBoardCells) {
    pattern.quadrantFill = 0;
    for (int q = 0; q < 4; ++q) {
        Render(5 + q);
        // Kinds 5 to 8 pick the top-left, top-right, bottom-left and bottom-right quadrant: an odd
        // q is the right half and q of 2 or more is the bottom half.
        const bool right = q % 2 == 1;
        const bool bottom = q >= 2;
        ExpectCells(
            [right, bottom](int i, int j) {
                // The halves split at column 4 and row 3, and only the chessboard's odd cells
                // inside the chosen quadrant are white.
                const bool inColumns = right ? i >= 4 : i <= 3;
                const bool inRows = bottom ? j >= 3 : j <= 2;
                return inColumns && inRows && (i + j) % 2 == 1 ? kWhite : kBlack;
            },
            kBlack);
    }
}

TEST_F(DrawingFixture, FilledQuadrants) {
    pattern.quadrantFill = 1;
    for (int q = 0; q < 4; ++q) {
        Render(5 + q);
        // x0 and y0 are the quadrant's top-left corner in the 1024 x 768 image; for example q = 3
        // gives (512, 384).
        const int x0 = q % 2 == 1 ? 512 : 0;
        const int y0 = q >= 2 ? 384 : 0;
        // The quadrant shrunk by an eighth on every side: 64 x 48 pixels in.
        EXPECT_EQ(image.pixel(x0 + 256, y0 + 192), kWhite) << q;
        EXPECT_EQ(image.pixel(x0 + 65, y0 + 49), kWhite) << q;
        EXPECT_EQ(image.pixel(x0 + 62, y0 + 192), kBlack) << q;
        EXPECT_EQ(image.pixel(x0 + 256, y0 + 46), kBlack) << q;
        // The diagonally opposite quadrant's centre must stay black; for q = 0 this probes (768,
        // 576).
        EXPECT_EQ(image.pixel((x0 + 512) % 1024 + 256, (y0 + 384) % 768 + 192), kBlack) << q;
    }
}

TEST_F(DrawingFixture, DotsTakeTheirStateColours) {
    image.fill(Qt::white);
    DotGrid dots;
    dots.grid.points[0] = {10.0f, 10.0f};   // valid: grey
    dots.grid.points[3] = {-1.0f, -1.0f};   // skipped: navy
    dots.current = 6;                       // current: green
    AlignmentPainter painter;
    // Brushes appear only after the first DrawDots and are removed again by ReleaseBrushes.
    EXPECT_FALSE(painter.HasBrushes());
    {
        QPainter p(&image);
        const QPoint origin(pattern.BoardLeft(), pattern.BoardTop());
        painter.DrawDots(p, pattern, origin, dots);
    }
    EXPECT_TRUE(painter.HasBrushes());
    auto dotPixel = [&](int d) {
        // Dot d sits at node (d % 7 + 1, d / 7 + 1), so dot 17 is at node (4, 3), the same node
        // the cross probe uses below.
        const cv::Point node = pattern.NodePosition(d % 7 + 1, d / 7 + 1);
        return image.pixel(node.x + 7, node.y + 7);  // inside the circle, off the cross
    };
    EXPECT_EQ(dotPixel(0), qRgb(128, 128, 128));
    EXPECT_EQ(dotPixel(3), qRgb(0, 0, 128));
    EXPECT_EQ(dotPixel(6), qRgb(0, 255, 0));
    // Dot 17 is given no point and is not the current dot, and it is expected in red.
    EXPECT_EQ(dotPixel(17), qRgb(255, 0, 0));
    const cv::Point centre = pattern.NodePosition(4, 3);
    EXPECT_EQ(image.pixel(centre.x + 10, centre.y), kWhite);  // the cross
    painter.ReleaseBrushes();
    EXPECT_FALSE(painter.HasBrushes());
}

TEST_F(DrawingFixture, CornerPanelShowsCoverage) {
    CornerPanel panel;
    panel.SetupPanel(pattern, 1024, 768, 320, 240, 1.0f);
    ASSERT_EQ(panel.Image().width(), 123);
    CornerGrid grid;
    for (int k = 0; k < 35; ++k) {
        // A board seen centred, three quarters of the frame wide.
        grid.points[static_cast<std::size_t>(k)] = {160.0f + static_cast<float>(k % 7 - 3) * 35.0f,
                                                    120.0f + static_cast<float>(k / 7 - 2) * 30.0f};
    }
    grid.count = 35;
    // The pixel positions below are read from copy after PaintPanel, so each call is given a fresh
    // copy of grid.
    CornerGrid copy = grid;
    QImage target(200, 200, QImage::Format_RGB32);
    target.fill(Qt::black);
    int status = 0;
    {
        QPainter p(&target);
        status = panel.PaintPanel(p, copy, false);
    }
    EXPECT_EQ(status, 2);
    const cv::Point2f centre = copy.points[17];
    EXPECT_EQ(target.pixel(static_cast<int>(std::lround(centre.x)), static_cast<int>(std::lround(centre.y))),
              qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(3, 3), qRgb(255, 250, 220));
    EXPECT_EQ(target.pixel(150, 150), qRgb(0, 0, 0));  // nothing drawn beyond the panel

    copy = grid;
    // With 29 points and the flag set, the status drops to 0 and a different background colour is
    // drawn.
    copy.count = 29;
    {
        QPainter p(&target);
        status = panel.PaintPanel(p, copy, true);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(target.pixel(3, 3), qRgb(230, 230, 210));
    // When point 0 lies left of the image, its x is clamped to 0 before sampling.
    EXPECT_EQ(target.pixel(copy.points[0].x < 0 ? 0 : static_cast<int>(std::lround(copy.points[0].x)),
                           static_cast<int>(std::lround(copy.points[0].y))),
              qRgb(80, 80, 80));
    panel.ReleasePanel();
    EXPECT_TRUE(panel.Image().isNull());
}

}  // namespace
}  // namespace zp
