// A finished alignment saved to its file and reused at the next start (a fresh camera model,
// the record read back from the disk) maps every camera point of the desktop where it did
// before, for the posed rectangle and for the plane mapping, from the board and from nine dots.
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
#include "tests/workflows/projected_scene.h"
#include "vision/dot_grid.h"
#include "workflows/accuracy.h"
#include "workflows/pen_workflows.h"

namespace zp {
namespace {

struct StoredCase {
    const char* name;
    double tilt;
    bool nineDots;
    bool posedOnly;  // the posed rectangle alone (ComputePosedAlignment)
    int expectPlane;  // 1 plane, 0 posed, -1 whichever the choice takes
    bool lensOutsideTable = false;  // the alignment refines a lens into the table file
};

class StoredAlignment : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredAlignment, ReusedAfterARestartMapsAsBefore) {
    const StoredCase c = GetParam();
    const cv::Size desktop(1024, 768);
    // The sensor lens has tangential terms: nine dots rebuild without p2, and so must the
    // alignment that stored them.
    const LensModel standard = test::MakeLens(300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f);
    const LensModel lens = c.lensOutsideTable ? test::MakeLens(255.0f, 258.0f, 166.0f, 115.0f, -0.22f, 0.05f, 0.002f, -0.001f)
                                              : test::SensorLens();
    test::AlignmentWorld world(desktop, c.lensOutsideTable
                                            ? std::vector<LensModel>{standard, test::MakeLens(165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f)}
                                            : std::vector<LensModel>{standard, lens});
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
    ASSERT_EQ(c.posedOnly ? ComputePosedAlignment(ctx) : ComputeAlignment(ctx), kStepFinished)
        << world.state.lastMessageId;
    if (c.expectPlane >= 0) {
        EXPECT_EQ(world.model.PlaneMapping(), c.expectPlane == 1);
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zp_stored_alignment_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    FolderAlignmentFiles files(folder);
    AlignmentContext saving{world.model, world.pattern, world.aspect, world.aspectRecord,
                            world.record, world.lenses,  world.state,  files, 0};
    ASSERT_TRUE(SaveAlignment(saving));
    EXPECT_EQ(world.state.refinedLens == 1, c.lensOutsideTable);
    AlignmentRecord read{};
    ASSERT_EQ(ReadAlignmentRecord(folder / kAlignmentFileName, read), FileResult::Ok);
    // A refined lens is in the table file; otherwise the table was never written.
    LensTable table = world.lenses;
    EXPECT_EQ(ReadLensTable(folder / kLensTableFileName, table), c.lensOutsideTable);
    std::filesystem::remove_all(folder);

    // The next start: nothing but the files and the lens table.
    test::PenFixture next;
    next.host.desktop = desktop;
    next.alignment = read;
    next.lenses = table;
    next.lenses.selected = -1;
    PenWorkflows workflows(next.ctx);
    ASSERT_TRUE(workflows.ReuseStoredAlignment());
    EXPECT_EQ(next.model.PlaneMapping(), world.model.PlaneMapping());

    const float before = world.aspect.EffectiveFactor();
    const float after = next.aspect.EffectiveFactor();
    double worst = 0.0;
    for (const cv::Point2f& camera : test::Project(scene, projector.ToWall(test::DesktopGrid(desktop)))) {
        const cv::Point2f a = CameraToScreen(world.model, before, camera);
        const cv::Point2f b = CameraToScreen(next.model, after, camera);
        worst = std::max(worst, cv::norm(a - b));
    }
    EXPECT_LE(worst, 0.01) << c.name;
}

INSTANTIATE_TEST_SUITE_P(BothMappings, StoredAlignment,
                         ::testing::Values(StoredCase{"plane_board", 14.0, false, false, 1},
                                           StoredCase{"posed_board", 0.0, false, true, 0},
                                           StoredCase{"plane_nine_dots", 16.0, true, false, 1},
                                           StoredCase{"square_nine_dots", 0.0, true, false, -1},
                                           StoredCase{"refined_lens", 0.0, false, false, -1, true},
                                           StoredCase{"refined_lens_tilted", 12.0, false, false, -1, true}),
                         [](const ::testing::TestParamInfo<StoredCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp
