// The corner finder against rendered boards with known corners and against OpenCV's own
// whole-board finder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "board_render.h"
#include "vision/chessboard_finder.h"
#include "vision/corner_grid.h"
#include "vision/frame_record.h"

namespace zp {
namespace {

using test::BoardScene;
using test::RenderBoard;
using test::RenderedBoard;

// Runs the finder and then the refiner on a private copy of the picture and returns the refined
// grid. The clone keeps whatever the two calls do to record.work away from the caller's image,
// which the OpenCV reference also reads.
CornerGrid FindAndRefine(const cv::Mat& image, int columns, int rows) {
    FrameRecord record;
    record.work = image.clone();
    CornerGrid grid;
    FindChessboard(record, columns, rows, grid);
    RefineCorners(record.work, grid);
    return grid;
}

// Gives OpenCV's reference corners the same sub-pixel refinement the workflow applies. It uses an
// 11 by 11 window (half-size 5) with no dead zone, and stops after 10 iterations or once a step
// moves less than 0.01 px. The points are taken by value, so the caller's vector changes only
// through the returned copy.
std::vector<cv::Point2f> RefineLikeTheWorkflow(const cv::Mat& image, std::vector<cv::Point2f> points) {
    cv::cornerSubPix(image, points, cv::Size(5, 5), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.01));
    return points;
}

// Index of the nearest of candidates and its distance.
std::pair<int, float> Nearest(const std::vector<cv::Point2f>& candidates, cv::Point2f p) {
    // Starts with no index and a distance no real corner reaches, so an empty candidate list
    // returns (-1, 1e9). The strict comparison keeps the earlier index on ties.
    int best = -1;
    float distance = 1e9f;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const float d = static_cast<float>(cv::norm(candidates[i] - p));
        if (d < distance) {
            distance = d;
            best = static_cast<int>(i);
        }
    }
    return {best, distance};
}

// Every found point lies within tolerance of a distinct reference point.
::testing::AssertionResult MatchesDistinct(const CornerGrid& grid, const std::vector<cv::Point2f>& reference,
                                           float tolerance) {
    // Keeps one counter per reference corner, checks only the first grid.count found points, and
    // returns the first failure with its reason. For example, if found corners 0 and 1 are both
    // nearest to reference 4 and within tolerance, both pass the distance check, but corner 1
    // fails as a repeat.
    std::vector<int> used(reference.size(), 0);
    for (int i = 0; i < grid.count; ++i) {
        const auto [index, distance] = Nearest(reference, grid.points[static_cast<size_t>(i)]);
        if (index < 0 || distance > tolerance) {
            return ::testing::AssertionFailure() << "corner " << i << " at " << grid.points[static_cast<size_t>(i)]
                                                 << " is " << distance << " px from the nearest reference";
        }
        // Post-increment: the check sees the count before this match adds one, so the first claim
        // on a reference passes and a second fails.
        if (used[static_cast<size_t>(index)]++ != 0) {
            return ::testing::AssertionFailure() << "reference corner " << index << " returned twice";
        }
    }
    return ::testing::AssertionSuccess();
}

// One named scene. The name becomes the test name suffix and, through PrintTo, is what gtest
// prints instead of the struct's bytes.
struct PoseCase {
    std::string name;
    BoardScene scene;
};

void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

// Builds a scene from a centre and a cell size in pixels and three angles in degrees, stored in
// radians; for example, 45 degrees becomes about 0.785.
BoardScene Pose(float cx, float cy, float cell, float rotationDeg, float tiltXDeg, float tiltYDeg) {
    BoardScene s;
    s.centre = {cx, cy};
    s.cell = cell;
    s.rotation = rotationDeg * static_cast<float>(CV_PI / 180);
    s.tiltX = tiltXDeg * static_cast<float>(CV_PI / 180);
    s.tiltY = tiltYDeg * static_cast<float>(CV_PI / 180);
    return s;
}

// Sets all five degradation fields on a copy every time, so the defaults also overwrite whatever
// the passed scene held.
BoardScene With(BoardScene s, float blur, float noise, int jpeg = 0, float distortion = 0.f, float vignetting = 0.f) {
    s.blurSigma = blur;
    s.noiseSigma = noise;
    s.jpegQuality = jpeg;
    s.distortion = distortion;
    s.vignetting = vignetting;
    return s;
}

// A spread of poses, scales, blur and noise, and photo-like renderings (lens distortion,
// vignetting, JPEG). Seeded pseudo-random poses widen the table.
std::vector<PoseCase> WholeBoardCases() {
    std::vector<PoseCase> cases{
        {"upright", Pose(160, 120, 32, 0, 0, 0)},
        {"small", Pose(160, 120, 16, 0, 0, 0)},
        {"large", Pose(160, 120, 36, 0, 0, 0)},
        {"rotated10", Pose(160, 120, 28, 10, 0, 0)},
        {"rotatedMinus25", Pose(160, 120, 24, -25, 0, 0)},
        {"rotated45", Pose(160, 120, 22, 45, 0, 0)},
        {"tiltX30", Pose(160, 120, 28, 0, 30, 0)},
        {"tiltY35", Pose(160, 120, 28, 0, 0, 35)},
        {"tiltBoth", Pose(150, 125, 26, 8, -25, 20)},
        {"offCentre", Pose(120, 100, 20, -5, 10, -10)},
        {"blurred", With(Pose(160, 120, 30, 3, 5, 5), 1.2f, 0)},
        {"heavyBlur", With(Pose(160, 120, 30, 3, 5, 5), 2.0f, 0)},
        {"noisy", With(Pose(160, 120, 30, -4, 0, 10), 0, 8)},
        {"blurNoise", With(Pose(165, 118, 26, 12, 15, -10), 1.0f, 5)},
        {"photoBarrel", With(Pose(160, 120, 32, 2, 10, -8), 0.8f, 4, 0, 0.08f, 0.3f)},
        {"photoJpeg", With(Pose(158, 122, 28, -6, -12, 14), 0.7f, 3, 60, 0.05f, 0.4f)},
        {"photoStrong", With(Pose(160, 120, 30, 4, 20, 10), 1.0f, 6, 50, 0.12f, 0.5f)},
        // Diamond poses whose end cells the picture's edge cuts: the corners next to them are
        // still inner corners of the board.
        {"endCellsCutByEdge", With(Pose(160, 124, 26, 42, 3, 2), 1.6f, 8)},
        {"endCellCutLowContrast", With(Pose(165, 118, 25, 45, -5, 4), 1.2f, 5)},
    };
    // A fixed seed makes the 24 random scenes, and so each randomN name, the same on every run,
    // which keeps a failing case reproducible.
    cv::RNG rng(20240611);
    for (int i = 0; i < 24; ++i) {
        BoardScene s = Pose(rng.uniform(140.f, 180.f), rng.uniform(105.f, 135.f), rng.uniform(18.f, 32.f),
                            rng.uniform(-30.f, 30.f), rng.uniform(-30.f, 30.f), rng.uniform(-30.f, 30.f));
        // The integer overload of uniform returns 0 or 1 here, so each random case gets JPEG
        // quality 70 or 0.
        s = With(s, rng.uniform(0.f, 1.5f), rng.uniform(0.f, 6.f), rng.uniform(0, 2) ? 70 : 0,
                 rng.uniform(0.f, 0.1f), rng.uniform(0.f, 0.4f));
        // Each random scene gets its own seed, from 1 to 24.
        s.seed = static_cast<uint64_t>(i + 1);
        cases.push_back({"random" + std::to_string(i), s});
    }
    return cases;
}

class WholeBoard : public ::testing::TestWithParam<PoseCase> {};

TEST_P(WholeBoard, FindsWhatOpenCvFindsAndRefinesToTheSameCorners) {
    const RenderedBoard board = RenderBoard(GetParam().scene);
    std::vector<cv::Point2f> reference;
    // OpenCV's whole-board finder on the same 7 by 5 inner-corner pattern is the reference. It may
    // miss hard poses, and then only the rendered-truth check below runs.
    const bool openCvFound = cv::findChessboardCorners(board.image, cv::Size(7, 5), reference,
                                                       cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
    const CornerGrid grid = FindAndRefine(board.image, 7, 5);
    // When OpenCV finds the board, the finder must return all 35 corners, each within 0.1 px of a
    // distinct refined reference corner, in grid order.
    if (openCvFound) {
        reference = RefineLikeTheWorkflow(board.image, reference);
        // ASSERT ends the test here, so a short grid is reported once as a count mismatch rather
        // than through the checks below.
        ASSERT_EQ(grid.count, 35);
        EXPECT_TRUE(MatchesDistinct(grid, reference, 0.1f));
        EXPECT_TRUE(CheckGridOrder(grid, BoardSize{7, 5}));
    }
    // Against the rendered truth as well, whether or not OpenCV found the board.
    if (grid.count > 0) {
        // A looser 0.5 px check against the renderer's exact corners covers every returned corner,
        // even when OpenCV failed. An empty grid has nothing to match.
        EXPECT_TRUE(MatchesDistinct(grid, board.corners, 0.5f));
    }
    // Records in the test output whether OpenCV found the board, so runs where only the truth
    // check applied can be told apart.
    RecordProperty("openCvFound", openCvFound ? 1 : 0);
}

// Test names come from the case names, which are distinct and made only of letters and digits, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Poses, WholeBoard, ::testing::ValuesIn(WholeBoardCases()),
                         [](const ::testing::TestParamInfo<PoseCase>& p) { return p.param.name; });

// Returns a copy with the hidden rectangle and its grey level set, so every partial case starts
// from the same base scene.
BoardScene Hidden(BoardScene s, cv::Rect2f hidden, uint8_t level = 220) {
    s.hidden = hidden;
    s.hiddenLevel = level;
    return s;
}

struct PartialCase {
    std::string name;
    BoardScene scene;
    // Of the corners left visible, the share the finder must return at least, in percent. A
    // dark patch swallows the dark cells it touches, and their corners with them.
    int minPercentFound = 50;
};

void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name; }

// A third of the board hidden, or the board cut by the picture's edge.
std::vector<PartialCase> PartialBoardCases() {
    // Shared scene for the hidden-part cases: slight rotation and tilt, with mild blur and noise.
    const BoardScene base = With(Pose(160, 120, 30, 4, 10, -8), 0.8f, 3);
    // Only middleHiddenDark lowers the required share, to 25 percent, because its patch at level
    // 30 is dark like the dark cells. The cutBy cases hide nothing and move the centre instead.
    return {
        {"leftThirdHiddenOnCellEdge", Hidden(base, {-1.f, -1.f, 4.f, 9.f})},
        {"leftThirdHiddenMidCell", Hidden(base, {-1.f, -1.f, 3.6f, 9.f})},
        {"rightThirdHidden", Hidden(base, {6.f, -1.f, 4.f, 9.f})},
        {"bottomRowsHidden", Hidden(base, {-1.f, 4.f, 11.f, 4.f})},
        {"middleHiddenDark", Hidden(base, {3.f, -1.f, 3.f, 9.f}, 30), 25},
        {"middleHiddenGrey", Hidden(base, {3.3f, -1.f, 2.6f, 9.f}, 120)},
        {"cutByLeftEdge", Pose(60, 120, 30, 3, 0, 5)},
        {"cutByRightEdge", With(Pose(270, 125, 28, -5, 8, 0), 0.6f, 2)},
        {"cutByTopEdge", Pose(160, 40, 30, 2, 0, 0)},
        {"cutByCorner", With(Pose(250, 190, 32, 8, 5, 5), 0.7f, 3, 70)},
        {"photoCut", With(Pose(70, 110, 30, 5, 15, -10), 0.9f, 4, 60, 0.08f, 0.4f)},
    };
}

class PartialBoard : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialBoard, GivesAPartialCountOfTrueCornersEachOnce) {
    const RenderedBoard board = RenderBoard(GetParam().scene);
    const CornerGrid grid = FindAndRefine(board.image, 7, 5);
    // Counts the corners the renderer flags as visible; this is the base for the required share.
    const int visible = static_cast<int>(std::count(board.visible.begin(), board.visible.end(), true));
    // The finder must return some but never all 35 corners, because a partial board must give a
    // partial grid.
    EXPECT_GT(grid.count, 0);
    EXPECT_LT(grid.count, 35);
    // Integer form of count / visible >= percent / 100. For example, 24 visible corners at 50
    // percent need 12 found, since 12 * 100 >= 24 * 50.
    EXPECT_GE(grid.count * 100, visible * GetParam().minPercentFound) << "visible corners: " << visible;
    // Partial results must still be true corners, each returned once.
    EXPECT_TRUE(MatchesDistinct(grid, board.corners, 0.5f));
}

INSTANTIATE_TEST_SUITE_P(Boards, PartialBoard, ::testing::ValuesIn(PartialBoardCases()),
                         [](const ::testing::TestParamInfo<PartialCase>& p) { return p.param.name; });

// The one-corner search: two diagonal cells lit, 3 x 3 asked, the count preset to 1.
struct LitCornerCase {
    // The true corner in pixels, the cell side in pixels, and the rotation in degrees of the two
    // lit cells around it.
    cv::Point2f corner;
    float cell;
    float rotationDeg;
};

class LitCorner : public ::testing::TestWithParam<LitCornerCase> {};

TEST_P(LitCorner, GivesExactlyOneCornerAtTheTrueCorner) {
    const LitCornerCase c = GetParam();
    // Two bright diagonal cells meeting at c.corner on a dark 320 by 240 picture.
    const RenderedBoard lit =
        test::RenderLitCorner({320, 240}, c.corner, c.cell, c.rotationDeg * static_cast<float>(CV_PI / 180));
    // As seen, bright cells on a dark ground, and as the alignment prepares it: inverted by the
    // ratio binarization, then dilated once.
    cv::Mat prepared;
    // Inverted binary threshold at 125: pixels above 125 become 0 and the rest become 255, so the
    // lit cells turn dark on a white ground.
    cv::threshold(lit.image, prepared, 125, 255, cv::THRESH_BINARY_INV);
    // An empty kernel makes dilate use its default 3 by 3 square, applied once.
    cv::dilate(prepared, prepared, cv::Mat());
    // Runs the one-corner search on the grey picture and then on its binarized form.
    for (const cv::Mat& image : {lit.image, prepared}) {
        FrameRecord record;
        record.work = image.clone();
        CornerGrid grid;
        // A preset count of 1 asks for the one-corner search; the finder must return 1 and keep
        // the count at 1.
        grid.count = 1;
        ASSERT_EQ(FindChessboard(record, 3, 3, grid), 1);
        EXPECT_EQ(grid.count, 1);
        RefineCorners(record.work, grid);
        // The binarized picture has lost the sub-pixel edges: it can only place the corner on the
        // pixel grid.
        const double tolerance = image.data == prepared.data ? 1.0 : 0.5;
        EXPECT_LT(cv::norm(grid.points[0] - c.corner), tolerance) << grid.points[0];
        // Slot 1 must stay empty, because the search writes only one corner.
        EXPECT_TRUE(IsEmptyPoint(grid.points[1]));
    }
}

// Five positions with fractional coordinates, cell sides from 16 to 36 px and rotations from -20
// to 30 degrees.
INSTANTIATE_TEST_SUITE_P(Positions, LitCorner,
                         ::testing::Values(LitCornerCase{{160.3f, 120.7f}, 30.f, 0.f},
                                           LitCornerCase{{80.5f, 60.2f}, 24.f, 12.f},
                                           LitCornerCase{{250.f, 190.f}, 36.f, -20.f},
                                           LitCornerCase{{40.f, 200.f}, 20.f, 30.f},
                                           LitCornerCase{{200.2f, 50.9f}, 16.f, -5.f}));

// Pictures without a board: never a corner, never a crash.
struct DegenerateCase {
    const char* name;
    cv::Mat image;
};

std::vector<DegenerateCase> DegenerateCases() {
    // Board-free pictures with texture, edges or a lone square that could lead a finder into false
    // corners.
    cv::Mat uniformNoise(240, 320, CV_8U);
    cv::randu(uniformNoise, 0, 256);
    cv::Mat grainyGrey(240, 320, CV_8U);
    cv::randn(grainyGrey, 128, 20);
    cv::Mat blobs(240, 320, CV_8U, cv::Scalar(200));
    cv::RNG rng(7);
    for (int i = 0; i < 40; ++i) {
        cv::circle(blobs, {rng.uniform(0, 320), rng.uniform(0, 240)}, rng.uniform(3, 25), cv::Scalar(20), cv::FILLED);
    }
    cv::Mat oneSquare(240, 320, CV_8U, cv::Scalar(220));
    cv::rectangle(oneSquare, cv::Rect(100, 80, 40, 40), cv::Scalar(20), cv::FILLED);
    cv::Mat stripes(240, 320, CV_8U, cv::Scalar(220));
    // Vertical dark stripes 20 px wide every 40 px give straight edges but no point where edges
    // cross.
    for (int x = 0; x < 320; x += 40) {
        cv::rectangle(stripes, cv::Rect(x, 0, 20, 240), cv::Scalar(20), cv::FILLED);
    }
    // Also degenerate sizes (an empty Mat, 1 by 1 and 2 by 2), flat black and white, and a
    // three-channel picture.
    return {
        {"empty", cv::Mat()},
        {"onePixel", cv::Mat(1, 1, CV_8U, cv::Scalar(128))},
        {"twoByTwo", cv::Mat(2, 2, CV_8U, cv::Scalar(0))},
        {"allBlack", cv::Mat(240, 320, CV_8U, cv::Scalar(0))},
        {"allWhite", cv::Mat(240, 320, CV_8U, cv::Scalar(255))},
        {"uniformNoise", uniformNoise},
        {"grainyGrey", grainyGrey},
        {"roundBlobs", blobs},
        {"oneSquare", oneSquare},
        {"stripes", stripes},
        {"colourImage", cv::Mat(240, 320, CV_8UC3, cv::Scalar(0, 0, 0))},
    };
}

class NoBoard : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(NoBoard, GivesNoCorner) {
    FrameRecord record;
    // The image is not cloned here: the finder gets the case's picture itself, and both pattern
    // sizes below use the same record in turn.
    record.work = GetParam().image;
    for (const cv::Size pattern : {cv::Size(7, 5), cv::Size(3, 3)}) {
        CornerGrid grid;
        // A preset count of 1 would ask for the one-corner search; the finder must still reset it
        // to 0 when nothing is found.
        grid.count = 1;
        EXPECT_EQ(FindChessboard(record, pattern.width, pattern.height, grid), 0);
        EXPECT_EQ(grid.count, 0);
        // Refining an empty grid must also get through without a failure.
        RefineCorners(record.work, grid);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, NoBoard, ::testing::ValuesIn(DegenerateCases()),
                         [](const ::testing::TestParamInfo<DegenerateCase>& p) { return std::string(p.param.name); });

TEST(FindChessboard, ReturnsTheWindowWithMostCornersWhenMoreIsVisibleThanAsked) {
    // A fully visible 7 by 5 board asked as 3 by 3 must give 9 corners, the most a 3 by 3 window
    // holds, and all must be true corners.
    const RenderedBoard board = RenderBoard(Pose(160, 120, 30, 0, 0, 0));
    FrameRecord record;
    record.work = board.image;
    CornerGrid grid;
    EXPECT_EQ(FindChessboard(record, 3, 3, grid), 9);
    RefineCorners(record.work, grid);
    EXPECT_TRUE(MatchesDistinct(grid, board.corners, 0.5f));
}

TEST(FindChessboard, OrdersAPortraitBoardAskedAsFiveBySeven) {
    // A portrait board of 5 columns and 7 rows, searched as 5 by 7, must come back full and in
    // portrait grid order.
    BoardScene scene = Pose(160, 120, 24, 0, 0, 0);
    scene.columns = 5;
    scene.rows = 7;
    const RenderedBoard board = RenderBoard(scene);
    FrameRecord record;
    record.work = board.image;
    CornerGrid grid;
    ASSERT_EQ(FindChessboard(record, 5, 7, grid), 35);
    EXPECT_TRUE(CheckGridOrder(grid, BoardSize{5, 7}));
}

TEST(FindChessboard, AnUpsideDownBoardStillComesBackOrdered) {
    // Rotated 180 degrees, the board shows its corners in reverse, yet the finder must still
    // return them in grid order.
    const RenderedBoard board = RenderBoard(Pose(160, 120, 28, 180, 0, 0));
    FrameRecord record;
    record.work = board.image;
    CornerGrid grid;
    ASSERT_EQ(FindChessboard(record, 7, 5, grid), 35);
    EXPECT_TRUE(CheckGridOrder(grid, BoardSize{7, 5}));
}

}  // namespace
}  // namespace zp
