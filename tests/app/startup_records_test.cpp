// What start-up hands the workflows from the data files before any workflow runs: the chessboard
// layout record and a usable stored alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/window_messages.h"

#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

using StartupRecords = AppHarness;

TEST_F(StartupRecords, TheLayoutRecordLaysThePatternOut) {
    ASSERT_EQ(WriteBoardLayoutRecord(kBoardLayoutFileName, BoardLayoutRecord{10, 5, 60, 70, 7}), FileResult::Ok);
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(workflows_.layoutValues.size(), 1u);
    const LayoutValues& v = workflows_.layoutValues[0];
    EXPECT_EQ(v.xOffset, 10);
    EXPECT_EQ(v.yOffset, 5);
    EXPECT_EQ(v.widthPercent, 60);
    EXPECT_EQ(v.heightPercent, 70);
    EXPECT_EQ(v.extra, 7);
}

TEST_F(StartupRecords, OnlyAUsableStoredAlignmentIsPutInPlace) {
    const struct {
        int32_t grade;
        int restores;
    } cases[] = {{kGradeNotAligned, 0}, {kGradeBad, 0}, {kGradeCoarse, 1}, {kGradeGood, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        StoreAlignmentGrade(c.grade);
        workflows_.storedRestores = 0;
        ASSERT_TRUE(StartApp());
        EXPECT_EQ(workflows_.storedRestores.load(), c.restores);
        app_.reset();
    }
}

// A stored grade of Coarse or Good makes the session aligned only when its alignment was put back
// in place: otherwise Ctrl+G would find the gain on no mapping and the pointer would never move,
// without a word. The user is told to align first instead.
TEST_F(StartupRecords, AStoredAlignmentThatCannotBePutBackIsNoAlignment) {
    const struct {
        bool restored;
        int gainStarts;
        bool alignFirst;
    } cases[] = {{true, 1, false}, {false, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restored);
        StoreAlignmentGrade(kGradeGood);
        workflows_.restoreOk = c.restored;
        workflows_.gainStarts = 0;
        messages_.Clear();
        StartRunning();
        EXPECT_EQ(app_->Modes().aligned.Load(), c.restored ? 1 : 0);
        Command(CmdFindGain);
        Pump();
        EXPECT_EQ(workflows_.gainStarts.load(), c.gainStarts);
        const std::vector<FakeMessages::Shown> shown = messages_.All();
        const bool alignFirst = std::find(shown.begin(), shown.end(),
                                          FakeMessages::Shown{"plainWarning", kTextAlignFirst, ""}) != shown.end();
        EXPECT_EQ(alignFirst, c.alignFirst);
        app_.reset();
    }
}

}  // namespace
}  // namespace zp::testing
