// A lens outside the table refined from the board's own corners: cameras made with OpenCV from a
// known lens and pose, the alignment run as the program runs it, and its mapping compared with
// where OpenCV puts the screen over the whole desktop, corners and edges the board never reached.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/lens_table.h"
#include "tests/workflows/alignment_fixture.h"
#include "tests/workflows/projected_scene.h"
#include "workflows/accuracy.h"
#include "workflows/lens_refinement.h"
#include "workflows/mapping_choice.h"

namespace zp {
namespace {

// The shipped table: standard, wide and narrow lenses of the 320 x 240 sensor.
std::vector<LensModel> ShippedTable() {
    return {test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f),
            test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f),
            test::MakeLens(440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f)};
}

// One lens as its table line reads.
std::string LineOf(const LensRecord& lens) {
    LensTable one;
    one.entries[0] = lens;
    one.count = 1;
    return FormatLensTable(one);
}

struct DesktopError {
    double mean = 0.0;
    double p95 = 0.0;
};

// Where the aligned model puts the camera's view of every desktop grid point, against the point.
DesktopError MapDesktop(const test::AlignmentWorld& world, const test::Scene& scene, cv::Size desktop) {
    const std::vector<cv::Point2f> truth = test::DesktopGrid(desktop);
    const std::vector<cv::Point2f> camera = test::Project(scene, truth);
    const float factor = world.aspect.EffectiveFactor();
    std::vector<double> d;
    for (std::size_t k = 0; k < truth.size(); ++k) {
        d.push_back(cv::norm(CameraToScreen(world.model, factor, camera[k]) - truth[k]));
    }
    DesktopError e;
    for (const double v : d) {
        e.mean += v / static_cast<double>(d.size());
    }
    std::sort(d.begin(), d.end());
    e.p95 = d[d.size() * 95 / 100];
    return e;
}

struct RefineCase {
    const char* name;
    LensModel truth;
    bool truthInTable;  // the table holds the camera's own lens
    bool expectRefined;
    // Over the whole desktop, its corners and edges included, which lie beyond the board.
    double meanBound;  // px
    double p95Bound;
};

class LensRefinement : public ::testing::TestWithParam<RefineCase> {};

TEST_P(LensRefinement, RefinesOnlyALensTheTableMisses) {
    const RefineCase c = GetParam();
    const cv::Size desktop(1024, 768);
    std::vector<LensModel> table = ShippedTable();
    if (c.truthInTable) {
        table.push_back(c.truth);
    }
    test::AlignmentWorld world(desktop, table);
    const LensTable before = world.lenses;
    const test::Scene scene = test::ObliqueCamera(c.truth, desktop);
    world.SeeCorners(scene, 1.0, 0.15);
    AlignmentContext ctx = world.Context();
    UseFullLens(ctx);
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << world.state.lastMessageId;

    EXPECT_EQ(world.state.refinedLens == 1, c.expectRefined) << c.name;
    const DesktopError e = MapDesktop(world, scene, desktop);
    EXPECT_LE(e.mean, c.meanBound) << c.name;
    EXPECT_LE(e.p95, c.p95Bound) << c.name;
    for (int32_t i = 0; i < before.count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        EXPECT_EQ(LineOf(world.lenses.entries[slot]), LineOf(before.entries[slot])) << "table line " << i << " changed";
    }
    if (c.expectRefined) {
        // The table's last line is free: the refinement takes it.
        const int32_t line = kLensTableCapacity - 1;
        EXPECT_EQ(world.lenses.count, kLensTableCapacity);
        EXPECT_EQ(world.lenses.selected, line);
        // Lines between the table's end and the refinement's line stay unusable.
        for (int32_t i = before.count; i < line; ++i) {
            EXPECT_FALSE(IsUsableLens(world.lenses.entries[static_cast<std::size_t>(i)]));
            EXPECT_FALSE(IsRefinedLine(world.lenses, i));
        }
        EXPECT_TRUE(IsUsableLens(world.lenses.entries[static_cast<std::size_t>(line)]));
        EXPECT_TRUE(IsRefinedLine(world.lenses, line));
    } else {
        EXPECT_EQ(world.lenses.count, before.count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, LensRefinement,
    ::testing::Values(
        // Shorter focal length, off-centre principal point, tangential terms: between the table's
        // standard and wide lenses.
        RefineCase{"between_standard_and_wide", test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f, 0.002f, -0.001f),
                   false, true, 1.0, 3.0},
        // Stronger barrel than any entry.
        RefineCase{"strong_barrel", test::MakeLens(230.0f, 230.0f, 155.0f, 124.0f, -0.34f, 0.12f), false, true, 1.0, 3.0},
        // The table holds the lens: nothing to gain, the table stays as shipped.
        RefineCase{"lens_in_table", test::MakeLens(265.0f, 266.0f, 163.0f, 117.0f, -0.32f, 0.11f), true, false, 1.0, 3.0}),
    [](const ::testing::TestParamInfo<RefineCase>& p) { return std::string(p.param.name); });

// Corners hidden behind someone: what the lens does where no corner was cannot be told from the
// rest, so the table lens stays.
TEST(LensRefinementTable, APartialBoardKeepsTheTableLens) {
    const cv::Size desktop(1024, 768);
    test::AlignmentWorld world(desktop, ShippedTable());
    world.SeeCorners(test::ObliqueCamera(test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f), desktop), 1.0,
                     0.15);
    for (const int k : {0, 1, 7, 8, 14}) {
        world.state.workGrid.points[static_cast<std::size_t>(k)] = cv::Point2f(0.0f, 0.0f);
        --world.state.workGrid.count;
    }
    AlignmentContext ctx = world.Context();
    UseFullLens(ctx);
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << world.state.lastMessageId;
    EXPECT_EQ(world.state.refinedLens, 0);
    EXPECT_EQ(world.lenses.count, 3);
}

// Lenses off the table's standard entry by 5 to 15 % in focal length, up to 8 px in principal
// point and 0.08 in k1, at 0.1 to 0.3 px of corner noise: over the whole desktop the refined
// alignment is never worse than the table lens alone. Each draw prints both beside the floor
// (the true lens and a homography on the same corners, OpenCV).
struct OffTableCase {
    const char* name;
    float focal;     // times the table's
    float dx, dy;    // principal point offset, px
    float dk1;       // k1 offset
    double noise;    // px
};

class OffTableLens : public ::testing::TestWithParam<OffTableCase> {};

TEST_P(OffTableLens, NeverLosesToTheTableLens) {
    const OffTableCase c = GetParam();
    const cv::Size desktop(1024, 768);
    const LensModel standard = ShippedTable()[0];
    const LensModel truth = test::MakeLens(standard.fx * c.focal, standard.fy * c.focal, standard.cx + c.dx,
                                           standard.cy + c.dy, standard.k1 + c.dk1, standard.k2);
    const test::Scene scene = test::ObliqueCamera(truth, desktop);
    const std::vector<cv::Point2f> screen = test::DesktopGrid(desktop);
    const std::vector<cv::Point2f> camera = test::Project(scene, screen);
    for (const uint64_t seed : {1u, 2u, 3u}) {
        double mean[2] = {0.0, 0.0};  // table lenses only, refined
        double floor = 0.0;
        for (int refine = 0; refine < 2; ++refine) {
            test::AlignmentWorld world(desktop, ShippedTable());
            world.SeeCorners(scene, 1.0, c.noise, seed);
            world.state.refineLens = refine;
            const std::vector<cv::Point2f> corners(world.state.workGrid.points.begin(),
                                                   world.state.workGrid.points.begin() + world.state.workGrid.count);
            floor = test::HomographyFloor(truth, corners, world.CornerScreenPoints(), camera, screen).mean;
            AlignmentContext ctx = world.Context();
            UseFullLens(ctx);
            ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << c.name;
            const float factor = world.aspect.EffectiveFactor();
            for (std::size_t k = 0; k < screen.size(); ++k) {
                mean[refine] += cv::norm(CameraToScreen(world.model, factor, camera[k]) - screen[k]) /
                                static_cast<double>(screen.size());
            }
        }
        std::printf("%s seed %d: table %.3f refined %.3f floor %.3f\n", c.name, static_cast<int>(seed), mean[0],
                    mean[1], floor);
        EXPECT_LE(mean[1], mean[0] + 1e-6) << c.name << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, OffTableLens,
                         ::testing::Values(OffTableCase{"longer_5pc", 1.05f, 8.0f, -8.0f, 0.08f, 0.1},
                                           OffTableCase{"shorter_10pc", 0.90f, -8.0f, 6.0f, -0.08f, 0.2},
                                           OffTableCase{"longer_15pc", 1.15f, 5.0f, 8.0f, -0.05f, 0.3},
                                           OffTableCase{"shorter_15pc", 0.85f, 8.0f, 8.0f, 0.05f, 0.2}),
                         [](const ::testing::TestParamInfo<OffTableCase>& p) { return std::string(p.param.name); });

// A second refinement replaces the first in its line; the shipped lines stay.
TEST(LensRefinementTable, ASecondRefinementReplacesTheFirst) {
    const cv::Size desktop(1024, 768);
    test::AlignmentWorld world(desktop, ShippedTable());
    const LensTable shipped = world.lenses;
    for (const LensModel& lens : {test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f),
                                  test::MakeLens(230.0f, 230.0f, 155.0f, 124.0f, -0.34f, 0.12f)}) {
        world.SeeCorners(test::ObliqueCamera(lens, desktop), 1.0, 0.15);
        world.state.refinedLens = 0;
        AlignmentContext ctx = world.Context();
        UseFullLens(ctx);
        ASSERT_EQ(ComputeAlignment(ctx), kStepFinished);
        ASSERT_EQ(world.state.refinedLens, 1);
    }
    EXPECT_EQ(world.lenses.count, kLensTableCapacity);
    for (int32_t i = 0; i < shipped.count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        EXPECT_EQ(world.lenses.entries[slot].fx, shipped.entries[slot].fx);
        EXPECT_EQ(world.lenses.entries[slot].k1, shipped.entries[slot].k1);
    }
}

// A refinement takes the line of an earlier refinement or a line that holds no lens, never a
// vendor's lens: with every line a vendor's it is not kept.
struct LineCase {
    const char* name;
    std::vector<LensModel> table;
    int earlierRefinement;  // the line an earlier alignment refined; -1 none
    int expectLine;         // the line the refinement takes; -1 not kept
};

class RefinementLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RefinementLine, NeverReplacesAVendorLens) {
    const LineCase c = GetParam();
    const cv::Size desktop(1024, 768);
    test::AlignmentWorld world(desktop, c.table);
    if (c.earlierRefinement >= 0) {
        world.lenses.refined[static_cast<std::size_t>(c.earlierRefinement)] = true;
    }
    const LensTable before = world.lenses;
    world.SeeCorners(test::ObliqueCamera(test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f), desktop), 1.0,
                     0.15);
    AlignmentContext ctx = world.Context();
    UseFullLens(ctx);
    ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << world.state.lastMessageId;
    EXPECT_EQ(world.state.refinedLens == 1, c.expectLine >= 0);
    for (int32_t i = 0; i < kLensTableCapacity; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (i == c.expectLine) {
            EXPECT_EQ(world.lenses.selected, i);
            EXPECT_TRUE(IsRefinedLine(world.lenses, i));
            EXPECT_NE(LineOf(world.lenses.entries[slot]), LineOf(before.entries[slot]));
        } else if (i < before.count) {
            EXPECT_EQ(LineOf(world.lenses.entries[slot]), LineOf(before.entries[slot])) << "line " << i << " changed";
            EXPECT_EQ(IsRefinedLine(world.lenses, i), IsRefinedLine(before, i)) << "line " << i;
        }
    }
    if (c.expectLine < 0) {
        EXPECT_EQ(world.lenses.count, before.count);
        EXPECT_FALSE(IsRefinedLine(world.lenses, world.lenses.selected));
    }
}

std::vector<LensModel> WithExtraLines(std::vector<LensModel> table, const std::vector<LensModel>& extra) {
    table.insert(table.end(), extra.begin(), extra.end());
    return table;
}

const LensModel kLongerLens = test::MakeLens(380.0f, 380.0f, 160.0f, 120.0f, -0.08f, 0.0f);
const LensModel kWiderLens = test::MakeLens(200.0f, 200.0f, 160.0f, 120.0f, -0.20f, 0.05f);
const LensModel kStrongBarrel = test::MakeLens(230.0f, 230.0f, 155.0f, 124.0f, -0.34f, 0.12f);

INSTANTIATE_TEST_SUITE_P(
    Tables, RefinementLine,
    ::testing::Values(LineCase{"four_vendor_lines", WithExtraLines(ShippedTable(), {kLongerLens}), -1, 4},
                      LineCase{"five_vendor_lines", WithExtraLines(ShippedTable(), {kLongerLens, kWiderLens}), -1, -1},
                      LineCase{"earlier_refinement_before_a_vendor_line",
                               WithExtraLines(ShippedTable(), {kStrongBarrel, kLongerLens}), 3, 3},
                      LineCase{"unusable_line_between_vendor_lines",
                               WithExtraLines(ShippedTable(), {LensModel{}, kLongerLens}), -1, 3}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// The table file goes with every record that names a refined line, however the alignment came to
// take it, and with no other.
TEST(LensRefinementTable, TheTableIsWrittenExactlyWhenTheRecordNamesARefinedLine) {
    const cv::Size desktop(1024, 768);
    const LensModel offTable = test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f);
    struct Row {
        const char* name;
        LensModel truth;
        int attempts;  // alignments on the same corners; only the last is saved
        int badCorner;  // a corner moved 4 px off, rejected by the first pass; -1 none
        bool expectRefined;
    };
    const Row rows[] = {{"refined_now", offTable, 1, -1, true},
                        {"refined_by_an_unsaved_attempt", offTable, 2, -1, true},
                        {"refined_before_a_rejected_corner", offTable, 1, 17, true},
                        {"vendor_lens", ShippedTable()[0], 1, -1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::AlignmentWorld world(desktop, ShippedTable());
        for (int attempt = 0; attempt < row.attempts; ++attempt) {
            world.SeeCorners(test::ObliqueCamera(row.truth, desktop), 1.0, 0.15);
            if (row.badCorner >= 0) {
                world.state.workGrid.points[static_cast<std::size_t>(row.badCorner)] += cv::Point2f(4.0f, 4.0f);
            }
            AlignmentContext ctx = world.Context();
            UseFullLens(ctx);
            ASSERT_EQ(ComputeAlignment(ctx), kStepFinished) << world.state.lastMessageId;
        }
        // The moved corner was rejected, and the alignment built again without it.
        EXPECT_EQ(world.record.badCorners > 0, row.badCorner >= 0);
        AlignmentContext ctx = world.Context();
        ASSERT_TRUE(SaveAlignment(ctx));
        const int32_t named = world.files.lastAlignment.lensIndex;
        EXPECT_EQ(IsRefinedLine(world.lenses, named), row.expectRefined);
        EXPECT_EQ(world.files.lensTableWrites, row.expectRefined ? 1 : 0);
        if (row.expectRefined) {
            EXPECT_TRUE(IsRefinedLine(world.files.lastLensTable, named));
            EXPECT_EQ(LineOf(world.files.lastLensTable.entries[static_cast<std::size_t>(named)]),
                      LineOf(world.lenses.entries[static_cast<std::size_t>(named)]));
        }
    }
}

// Nine dots say too little about a lens: the refinement is never tried on them.
TEST(LensRefinementTable, NineDotsKeepTheTableLens) {
    const cv::Size desktop(1024, 768);
    test::AlignmentWorld world(desktop, ShippedTable());
    world.SeeCorners(test::ObliqueCamera(test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f), desktop), 1.0,
                     0.15);
    const AlignmentPairs pairs = CollectPairs(world.pattern, world.state.workGrid);
    PointSet nine{};
    for (int32_t k = 0; k < 9; ++k) {
        const auto slot = static_cast<std::size_t>(k * 4);
        nine.camera[static_cast<std::size_t>(k)] = pairs.screen.camera[slot];
        nine.plane[static_cast<std::size_t>(k)] = pairs.screen.plane[slot];
    }
    nine.count = 9;
    MappingChoice table;
    table.lens = ShippedTable()[0];
    table.error.count = 9;
    table.error.mean = 100.0f;
    EXPECT_FALSE(RefineChosenLens(table, nine, 1.0f, 9).better);
}

// The lens in memory is the lens the table file gives back, to the last bit.
TEST(LensRefinementTable, StoredLensReadsBackExactly) {
    const LensModel refined = test::MakeLens(254.87312f, 257.99871f, 166.123456f, 114.98765f, -0.2212345f, 0.0498765f,
                                             0.002f, -0.001f);
    const LensModel stored = AsStoredLens(refined);
    LensTable table;
    table.count = 1;
    table.entries[0] = ToLensRecord(stored);
    LensTable back;
    ParseLensTable(FormatLensTable(table), back);
    const LensModel reread = ToLensModel(back.entries[0]);
    EXPECT_EQ(reread.fx, stored.fx);
    EXPECT_EQ(reread.cy, stored.cy);
    EXPECT_EQ(reread.k1, stored.k1);
    EXPECT_EQ(reread.k2, stored.k2);
    EXPECT_NEAR(stored.fx, refined.fx, 1e-3f);
}

}  // namespace
}  // namespace zp
