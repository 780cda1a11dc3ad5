// A finished alignment saved to its files and put back at the next start (a fresh camera model,
// the record and the lens table read back from the disk, nothing else) maps every camera point of
// the desktop where it did before: for every lens of the table and both mappings, from the board
// and from nine dots, through the start-up restore (Ctrl+G or the hot key next) and through the
// reuse that "skip alignment" takes, and at another desktop resolution.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "tests/workflows/alignment_fixture.h"
#include "tests/workflows/pen_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/workflows/projected_scene.h"
#include "vision/dot_grid.h"
#include "workflows/accuracy.h"
#include "workflows/pen_workflows.h"

namespace zp {
namespace {

// The table of the sensor's lenses: standard, wide and narrow; the sensor's own lens in the
// fourth line (its tangential terms make nine dots rebuild without p2, as the alignment did).
std::vector<LensModel> Table() {
    return {test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f),
            test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f),
            test::MakeLens(440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f), test::SensorLens()};
}

// A lens between the table's standard and wide ones: the board alignment refines it.
LensModel OffTableLens() { return test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f, 0.002f, -0.001f); }

constexpr int kOffTable = -1;

enum class Mapping { Posed, Plane, Either };

struct StoredCase {
    const char* name;
    int lens;       // the camera's lens: a line of Table(), or kOffTable
    double tilt;    // the projector's tilt (degrees): a keystoned picture takes the plane mapping
    bool nineDots;  // manual alignment's nine dots instead of the board
    Mapping mapping;
    cv::Size nextDesktop{};  // the next session's desktop; the aligned one when empty
};

struct Restart {
    const char* name;
    bool (PenWorkflows::*putInPlace)();
};

// The camera's view of every desktop point, mapped by the aligned model and by the restarted one
// (whose desktop may be scaled): the largest distance, in the restarted desktop's pixels.
double WorstDifference(const CameraModel& before, float beforeFactor, cv::Size alignedDesktop,
                       const CameraModel& after, float afterFactor, cv::Size desktop,
                       const std::vector<cv::Point2f>& camera) {
    const float sx = static_cast<float>(desktop.width) / static_cast<float>(alignedDesktop.width);
    const float sy = static_cast<float>(desktop.height) / static_cast<float>(alignedDesktop.height);
    double worst = 0.0;
    for (const cv::Point2f& c : camera) {
        const cv::Point2f a = CameraToScreen(before, beforeFactor, c);
        const cv::Point2f b = CameraToScreen(after, afterFactor, c);
        worst = std::max(worst, cv::norm(cv::Point2f(a.x * sx, a.y * sy) - b));
    }
    return worst;
}

class StoredAlignment : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredAlignment, PutBackAfterARestartMapsAsBefore) {
    const StoredCase c = GetParam();
    const cv::Size desktop(1024, 768);
    const std::vector<LensModel> table = Table();
    const LensModel lens = c.lens == kOffTable ? OffTableLens() : table[static_cast<std::size_t>(c.lens)];
    test::AlignmentWorld world(desktop, table);
    const test::ProjectorThrow projector(test::Projector{desktop, 1.6, c.tilt, 4.0, true});
    const test::Scene scene = test::CameraOnPicture(lens, projector.ToWall(test::DesktopGrid(desktop, 8, 6)));
    std::vector<cv::Point2f> corners = test::Project(scene, projector.ToWall(world.CornerScreenPoints()));
    cv::RNG rng(11);
    world.state.workGrid = CornerGrid{};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const bool asked = std::find(kDotOrder.begin(), kDotOrder.end(), static_cast<int>(k)) != kDotOrder.end();
        if (c.nineDots && !asked) {
            continue;
        }
        world.state.workGrid.points[k] =
            corners[k] + cv::Point2f(static_cast<float>(rng.gaussian(0.15)), static_cast<float>(rng.gaussian(0.15)));
        ++world.state.workGrid.count;
    }
    AlignmentContext ctx = world.Context();
    if (c.nineDots) {
        world.state.minCorners = kManualMinCorners;
        world.state.manualAlignment = 1;
        UseReducedLens(ctx);
    }
    const bool posedOnly = c.mapping == Mapping::Posed;
    ASSERT_EQ(posedOnly ? ComputePosedAlignment(ctx) : ComputeAlignment(ctx), kStepFinished)
        << world.state.lastMessageId;
    if (c.mapping != Mapping::Either) {
        ASSERT_EQ(world.model.PlaneMapping(), c.mapping == Mapping::Plane);
    }
    if (c.lens != kOffTable && !c.nineDots) {
        EXPECT_EQ(world.lenses.selected, c.lens) << "the camera's own lens is the table's best";
    }

    // The data folder as the program leaves it: the shipped lens table, then the saved alignment.
    const test::TempFolder scratch("zp_stored_alignment");
    const std::filesystem::path& folder = scratch.Path();
    test::AlignmentWorld shipped(desktop, table);
    ASSERT_TRUE(WriteLensTable(folder / kLensTableFileName, shipped.lenses));
    FolderAlignmentFiles files(folder);
    AlignmentContext saving{world.model, world.pattern, world.aspect, world.aspectRecord,
                            world.record, world.lenses,  world.state,  files, 0};
    ASSERT_TRUE(SaveAlignment(saving));
    EXPECT_EQ(world.state.refinedLens == 1, c.lens == kOffTable);
    AlignmentRecord read{};
    ASSERT_EQ(ReadAlignmentRecord(folder / kAlignmentFileName, read), FileResult::Ok);
    LensTable readTable{};
    ASSERT_TRUE(ReadLensTable(folder / kLensTableFileName, readTable));
    EXPECT_EQ(IsRefinedLine(readTable, read.lensIndex), c.lens == kOffTable);

    const cv::Size next = c.nextDesktop.width > 0 ? c.nextDesktop : desktop;
    const std::vector<cv::Point2f> camera = test::Project(scene, projector.ToWall(test::DesktopGrid(desktop)));
    const Restart restarts[] = {{"start-up restore", &PenWorkflows::RestoreStoredAlignment},
                                {"reuse (skip alignment)", &PenWorkflows::ReuseStoredAlignment}};
    for (const Restart& restart : restarts) {
        SCOPED_TRACE(restart.name);
        // The next start: nothing but the files.
        test::PenFixture session;
        session.host.desktop = next;
        session.alignment = read;
        session.lenses = readTable;
        PenWorkflows workflows(session.ctx);
        ASSERT_TRUE((workflows.*restart.putInPlace)());
        EXPECT_EQ(session.model.PlaneMapping(), world.model.PlaneMapping());
        EXPECT_LE(WorstDifference(world.model, world.aspect.EffectiveFactor(), desktop, session.model,
                                  session.aspect.EffectiveFactor(), next, camera),
                  0.01);

        // A display change later in the session rescales from the size the alignment was made at.
        const cv::Size changed(800, 600);
        session.host.desktop = changed;
        ASSERT_TRUE(workflows.RebuildForDisplay());
        EXPECT_LE(WorstDifference(world.model, world.aspect.EffectiveFactor(), desktop, session.model,
                                  session.aspect.EffectiveFactor(), changed, camera),
                  0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLensBothMappings, StoredAlignment,
    ::testing::Values(StoredCase{"standard_posed", 0, 0.0, false, Mapping::Posed},
                      StoredCase{"standard_plane", 0, 14.0, false, Mapping::Plane},
                      StoredCase{"wide_posed", 1, 0.0, false, Mapping::Posed},
                      StoredCase{"wide_plane", 1, 14.0, false, Mapping::Plane},
                      StoredCase{"narrow_posed", 2, 0.0, false, Mapping::Posed},
                      StoredCase{"narrow_plane", 2, 14.0, false, Mapping::Plane},
                      StoredCase{"sensor_posed", 3, 0.0, false, Mapping::Posed},
                      StoredCase{"sensor_plane", 3, 14.0, false, Mapping::Plane},
                      StoredCase{"plane_nine_dots", 3, 16.0, true, Mapping::Plane},
                      StoredCase{"square_nine_dots", 3, 0.0, true, Mapping::Either},
                      StoredCase{"refined_lens", kOffTable, 0.0, false, Mapping::Either},
                      StoredCase{"refined_lens_tilted", kOffTable, 12.0, false, Mapping::Either},
                      StoredCase{"plane_wider_desktop", 0, 14.0, false, Mapping::Plane, {1280, 800}},
                      StoredCase{"posed_larger_desktop", 3, 0.0, false, Mapping::Posed, {1280, 960}},
                      StoredCase{"posed_wider_desktop", 1, 0.0, false, Mapping::Posed, {1280, 800}}),
    [](const ::testing::TestParamInfo<StoredCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp
